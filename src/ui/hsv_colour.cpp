/*
 * Converts colours between 8-bit RGB and HSV, and turns points on the hue bar and the
 * saturation-value square into HSV parts. Both conversions cut the hue turn into the same six
 * sectors, so a change to one must be matched in the other. Points outside the bar or square are
 * clamped to its edge.
 */
#include "ui/hsv_colour.h"

#include <algorithm>
#include <cmath>

namespace ivelorn {
namespace {

uint8_t channel(float unit) {
    return uint8_t(std::clamp(std::lround(unit * 255.0f), 0L, 255L));
}

// clamp that lets NaN fall to the low end.
float clamp_unit(float v, float hi) {
    return v > 0.0f ? std::min(v, hi) : 0.0f;
}

}  // namespace

Hsv rgb_to_hsv(Rgb c, std::optional<float> kept_hue) {
    const float r = float(c.r) / 255.0f, g = float(c.g) / 255.0f, b = float(c.b) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    Hsv out;
    if (delta > 0.0f) {
        if (max == r) {
            // For (255, 0, 128) this is (0 - 0.502) / 1 = -0.502; fmod keeps the sign, so a turn
            // of 6 is added and the hue is 5.498 / 6 = 0.916.
            float sector = std::fmod((g - b) / delta, 6.0f);
            if (sector < 0.0f) sector += 6.0f;
            out.h = sector / 6.0f;
        } else if (max == g) {
            out.h = ((b - r) / delta + 2.0f) / 6.0f;
        } else {
            out.h = ((r - g) / delta + 4.0f) / 6.0f;
        }
    }
    out.s = max > 0.0f ? delta / max : 0.0f;
    out.v = max;
    if ((out.v == 0.0f || out.s == 0.0f) && kept_hue) out.h = *kept_hue;
    return out;
}

Rgb hsv_to_rgb(Hsv c) {
    // Subtracting the floor wraps the hue into one turn: 1.25 and -0.75 both act as 0.25, giving
    // h6 = 1.5, sector 1 and x = half the chroma.
    const float h6 = (c.h - std::floor(c.h)) * 6.0f;
    const int sector = int(h6);
    const float chroma = c.s * c.v;
    const float x = chroma * (1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f));
    const float m = c.v - chroma;
    float r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = chroma, g = x;
            break;
        case 1:
            r = x, g = chroma;
            break;
        case 2:
            g = chroma, b = x;
            break;
        case 3:
            g = x, b = chroma;
            break;
        case 4:
            r = x, b = chroma;
            break;
        // Sector 5, and also 6: a hue such as -1e-9 rounds to a full 1.0 when wrapped, and x is
        // then 0, which is red's own end.
        default:
            r = chroma, b = x;
            break;
    }
    return {channel(r + m), channel(g + m), channel(b + m)};
}

float hue_at(float x, float left, float width) {
    return clamp_unit((x - left) / width, 0.9999f);
}

Hsv sv_at(float hue, float x, float y, float left, float top, float width, float height) {
    return {hue, clamp_unit((x - left) / width, 1.0f), 1.0f - clamp_unit((y - top) / height, 1.0f)};
}

}  // namespace ivelorn
