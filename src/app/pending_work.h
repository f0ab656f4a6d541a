// Work that waits on the open drawing for the user's word: a free transform and an adjustment
// preview. Whatever takes an undo snapshot commits it first, so that the pending work becomes its
// own undo step before the edit that follows, never a part of it.
#pragma once

#include "engine/document.h"

namespace ivelorn {

struct App;
struct OpenDrawing;

// Commits the pending free transform and adjustment preview, if any.
void commit_pending_work(App& app);

// The start of the edit of a command or a tool: false, changing nothing, without a drawing or while
// a stroke is live (the stroke owns the drawing until its release); else the pending work is
// committed as its own undo step and the snapshot is taken (begin_edit of open_drawing.h).
[[nodiscard]] bool begin_edit(App& app);

// Whether a command that changes the drawing may run now: a drawing is open, no stroke is live and
// no work is pending.
bool command_allowed(const App& app);

// Whether a drawing is open with a free transform, or an adjustment preview, waiting.
bool transform_pending(const App& app);
bool adjustment_pending(const App& app);

// A tile-sharing copy of the drawing as it stands without its pending work: the transformed
// layer as it was before the lift, the adjusted layer with its tiles from before the preview.
// Saves write this, so that a file never holds half-applied pixels.
Document committed_document(const OpenDrawing& drawing);

}  // namespace ivelorn
