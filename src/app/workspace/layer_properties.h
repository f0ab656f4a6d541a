// Edits of the active layer from the layers panel: the eye button, and the property rows bound to
// a working copy of the layer that is written back once a frame.
//
// A continuous edit is one undo step:
//   1. the first frame in which the copy differs takes the undo snapshot (pending work committed
//      first) and marks the edit as under way;
//   2. it stays under way while a pointer button is held or the name is being typed;
//   3. it ends on the first frame without a change, no button held and no text field focused.
// Only opacity, blend mode and the clipping mask change the picture (redrawn, counted as a change
// of the drawing); name and locks only mark it modified.
#pragma once

#include <cstddef>

#include "engine/document.h"

namespace ivelorn {

struct App;

// Shows or hides a layer as one undo step.
void toggle_layer_visibility(App& app, size_t layer);

// Makes a layer the active one (no undo step).
void select_layer(App& app, size_t layer);

// Writes the working copy into the active layer; `in_progress` is the edit-under-way flag.
void apply_layer_properties(App& app, const Layer& copy, bool pointer_held, bool text_focused,
                            bool& in_progress);

}  // namespace ivelorn
