// Work that waits on the open drawing for the user's word: a free transform and an adjustment
// preview. Whatever takes an undo snapshot commits it first, so that the pending work becomes its
// own undo step before the edit that follows, never a part of it.
#pragma once

namespace ivelorn {

struct App;

// Commits the pending free transform and adjustment preview, if any. The drawing holds neither
// kind of pending work yet, so there is nothing to commit.
void commit_pending_work(App& app);

}  // namespace ivelorn
