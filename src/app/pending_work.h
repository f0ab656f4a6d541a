// Work that waits on the open drawing for the user's word: a free transform and an adjustment
// preview. Whatever takes an undo snapshot commits it first, so that the pending work becomes its
// own undo step before the edit that follows, never a part of it.
#pragma once

namespace ivelorn {

struct App;

// Commits the pending free transform and adjustment preview, if any.
void commit_pending_work(App& app);

// Whether a drawing is open with a free transform, or an adjustment preview, waiting.
bool transform_pending(const App& app);
bool adjustment_pending(const App& app);

}  // namespace ivelorn
