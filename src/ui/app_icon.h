// The application icon, drawn from vector geometry on a 100 x 100 unit grid: a blue rounded tile
// carrying a white brush stroke, pen shaft and nib. Icons of 32 pixels and less use a small
// variant (a larger tile with a solid fill and no shadow, thicker opaque strokes) that stays
// legible at that size.
#pragma once

#include <cstdint>

#include "engine/image.h"
#include "ui/vector_path.h"

namespace ivelorn {

// The icon at size x size pixels (1 x 1 for size 0), straight alpha.
RgbaImage render_app_icon(uint32_t size);

// A closed rounded rectangle of four straight sides and four cubic quarter curves (control
// points k = 0.5523 r along the sides).
VectorPath rounded_rect_path(float x, float y, float w, float h, float r);

}  // namespace ivelorn
