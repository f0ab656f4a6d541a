// The canvas-size dialog's maths and its Apply, apart from the window (canvas_size_dialog.cpp).
#pragma once

#include <cstdint>

namespace ivelorn {

struct App;
struct CanvasSizeState;

// The side that keeps the canvas's proportions when the other side becomes `changed`:
// other x changed / changed_before in f32, rounded half away from zero, within 1..16384.
uint32_t proportional_side(uint32_t changed, uint32_t changed_before, uint32_t other_before);

// After an edit of the fields: with Keep proportions on, a changed width sets the height, else a
// changed height sets the width; the canvas's current size gives the proportions.
void keep_proportions(CanvasSizeState& state, bool width_changed, bool height_changed,
                      uint32_t canvas_width, uint32_t canvas_height);

// Resizes the drawing as the dialog says, as one undo step, committing a pending transform or
// adjustment first and asking for a fit of the view; nothing when the size is the drawing's
// (whatever Resize the picture too says). Returns false, doing nothing, while a stroke is live.
bool apply_canvas_size(App& app, const CanvasSizeState& state);

}  // namespace ivelorn
