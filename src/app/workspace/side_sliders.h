// The maths of the brush size and opacity sliders at the left edge: a position t from 0 (bottom)
// to 1 (top) on a track that stops 8 points short of each end.
#pragma once

#include <string>

namespace ivelorn {

enum class SliderKind { Size, Opacity };

// The size on a logarithmic scale: 1 at the bottom, 1000 at the top.
float size_to_t(float size);
float size_from_t(float t);  // max(round(1000^t), 1)
// The opacity never goes below 1 %.
float opacity_from_t(float t);
// The value the bubble shows at t: "{} px" or "{}%".
std::string bubble_text(SliderKind kind, float t);
// The position under a pointer at height y on a slider from top to bottom.
float t_at_pointer(float y, float top, float bottom);
// The radius in points of the brush circle the size bubble shows: the brush as it paints on
// screen at the view's zoom, kept between 1 and 220.
float brush_circle_radius(float zoom, float t);

}  // namespace ivelorn
