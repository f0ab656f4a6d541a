/*
 * Blends a run of premultiplied RGBA8 pixels onto another: the mode is chosen once per run, then
 * each pixel is widened to floats, composited with the header's formulas and rounded back to
 * bytes.
 */
#include "engine/blend.h"

#include <algorithm>

#include "engine/numeric.h"

namespace ivelorn {

float blend_channel(BlendMode mode, float backdrop, float source) {
    return with_blend_mode(
        mode, [&](auto m) { return blend_channel_of<decltype(m)::value>(backdrop, source); });
}

namespace {

template <BlendMode M>
void blend_pixels(uint8_t* dst, const uint8_t* src, size_t n, float opacity, bool clip) {
    for (size_t i = 0; i < n; ++i, dst += 4, src += 4) {
        if (src[3] == 0) continue;
        float d[4], s[4];
        for (int c = 0; c < 4; ++c) d[c] = unit_from_byte(dst[c]);
        // With clip, a transparent destination makes k zero, so the alpha test below skips the
        // pixel.
        const float k = clip ? opacity * d[3] : opacity;
        for (int c = 0; c < 4; ++c) s[c] = unit_from_byte(src[c]) * k;
        // Also catches a NaN opacity: nothing is drawn rather than a garbage pixel.
        if (!(s[3] > 0.0f)) continue;
        const float da = d[3];
        // blend_separable divides by da, so an empty backdrop takes source_over instead.
        if (M == BlendMode::Normal || da <= 0.0f) {
            source_over(d, s);
        } else {
            blend_separable<M>(d, s);
        }
        if (clip && d[3] > 0.0f) {
            // Scaling colour along with alpha keeps the pixel premultiplied: da 0.5 under a source
            // alpha of 0.25 gives 0.625, so f is 0.8.
            const float f = da / d[3];
            for (int c = 0; c < 3; ++c) d[c] *= f;
            d[3] = da;
        }
        for (int c = 0; c < 4; ++c) dst[c] = byte_from_unit(d[c]);
    }
}

}  // namespace

void blend_tile(std::span<uint8_t> dst, std::span<const uint8_t> src, float opacity, BlendMode mode,
                bool clip) {
    const size_t n = std::min(dst.size(), src.size()) / 4;
    with_blend_mode(mode, [&](auto m) {
        blend_pixels<decltype(m)::value>(dst.data(), src.data(), n, opacity, clip);
    });
}

}  // namespace ivelorn
