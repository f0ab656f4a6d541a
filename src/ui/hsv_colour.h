// Hue, saturation and value for the colour panel's square and hue bar. All three are 0..1; the
// hue is a fraction of the full turn (0 red, 1/3 green, 2/3 blue).
#pragma once

#include <optional>

#include "engine/document.h"

namespace ivelorn {

struct Hsv {
    float h = 0.0f, s = 0.0f, v = 0.0f;
};

// Grey and black have no hue of their own: with a saturation or value of 0 the kept hue (the one
// the user last chose) stands in, when there is one.
Hsv rgb_to_hsv(Rgb c, std::optional<float> kept_hue);

// Each channel rounded to the nearest byte (halves away from zero).
Rgb hsv_to_rgb(Hsv c);

// The hue under x on a bar from `left`, `width` wide: clamped to 0..0.9999, so that the right end
// stays red's last shade before the turn closes.
float hue_at(float x, float left, float width);

// Saturation (left to right) and value (bottom to top) under a point of the square, clamped.
Hsv sv_at(float hue, float x, float y, float left, float top, float width, float height);

}  // namespace ivelorn
