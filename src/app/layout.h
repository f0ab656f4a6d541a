// Where the screen's parts go.
#pragma once

#include "app/workspace/view.h"

namespace ivelorn {

// The window's usable area in UI points, its edges rounded to 1/32 point: the rectangle the
// central panel fills and the keyboard's view commands fit the canvas into.
ViewRect content_rect();

}  // namespace ivelorn
