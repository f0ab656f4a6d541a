// The canvas-size dialog's maths and its Apply, apart from the window (canvas_size_dialog.cpp).
#pragma once

#include <cstdint>

#include "app/workspace/workspace.h"

namespace ivelorn {

struct App;

// The side that keeps the canvas's proportions when the other side becomes `changed`:
// other x changed / changed_before in f32, rounded half away from zero, within 1..16384.
uint32_t proportional_side(uint32_t changed, uint32_t changed_before, uint32_t other_before);

// After an edit of the fields: with Keep proportions on, a changed width sets the height, else a
// changed height sets the width; the canvas's current size gives the proportions.
void keep_proportions(CanvasSizeState& state, bool width_changed, bool height_changed,
                      uint32_t canvas_width, uint32_t canvas_height);

// Opens the dialog on the drawing's size (nothing without a drawing).
void open_canvas_size_dialog(App& app);

// Resizes the drawing as the dialog says, as one undo step (resize_canvas_edit); nothing when the
// size is the drawing's (whatever Resize the picture too says). Returns false, doing nothing,
// while a stroke is live.
bool apply_canvas_size(App& app, const CanvasSizeState& state);

// The new size, each side clamped to 1..MAX_CANVAS_SIDE, as one undo step even when it is the
// drawing's: a pending transform or adjustment is committed first, the picture stays centred (or
// is scaled with `resize_picture`), and the view asks for a fit. Nothing while a stroke is live.
void resize_canvas_edit(App& app, uint32_t width, uint32_t height, bool resize_picture);

}  // namespace ivelorn
