/*
 * Rewrites premultiplied RGBA8 pixels in place, with for_each_pixel as the shared loop of the
 * three filters. Sharpening and noise compute on the premultiplied bytes themselves and store
 * through within_alpha, which holds each colour at or below its alpha. hsb_adjust_rows instead
 * divides by alpha, works on straight colour and multiplies alpha back in, because hue, contrast
 * and inversion would otherwise depend on coverage.
 */
#include "engine/pixel_filters.h"

#include <algorithm>
#include <cmath>

#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

// Below this many pixels the pass runs on the calling thread.
constexpr size_t SMALL_PIXELS = 64 * 64;

// Above SMALL_PIXELS, f runs on several threads at once and in no fixed order, so it may write
// only to pixel i.
template <class F>
void for_each_pixel(size_t pixels, F&& f) {
    for_each_range(pixels, pixels > SMALL_PIXELS, [&](size_t i0, size_t i1) {
        for (size_t i = i0; i < i1; ++i) f(i);
    });
}

// v kept within 0 .. alpha (and a byte), then truncated. fmax and fmin drop a NaN operand, so a
// NaN amount ends as 0 rather than reaching the integer conversion.
uint8_t within_alpha(float v, float a) {
    v = std::fmin(std::fmax(std::fmin(std::fmax(v, 0.0f), a), 0.0f), 255.0f);
    return static_cast<uint8_t>(sat_cast<int32_t>(v));
}

// Xoring the two halves of the product leaves 16 bits, 0 to 65535, the range noise_rows divides
// by.
uint32_t noise_hash(uint32_t key) {
    const uint32_t h = (key ^ (key >> 13)) * 0x85EBCA6Bu;
    return (h >> 16) ^ (h & 0xFFFFu);
}

// Hue (0 .. 1), saturation and value of a straight colour, changed and turned back.
void shift_hue_saturation(float& r, float& g, float& b, float hue, float sat) {
    const float v = std::max({r, g, b});
    const float m = std::min({r, g, b});
    const float d = v - m;
    float h = 0.0f;
    // A grey has no spread to divide by; its hue stays 0 and its saturation comes out 0 too.
    if (d != 0.0f) {
        if (v == r) {
            h = std::fmod((g - b) / d, 6.0f);
            if (h < 0.0f) h += 6.0f;
            h /= 6.0f;
        } else if (v == g) {
            h = ((b - r) / d + 2.0f) / 6.0f;
        } else {
            h = ((r - g) / d + 4.0f) / 6.0f;
        }
    }
    float s = v == 0.0f ? 0.0f : d / v;
    if (sat >= 0.0f) {
        // The boost vanishes at s = 0 and s = 1, so greys stay grey and full colours do not
        // overshoot: s = 0.25 with sat = 1 gives 0.5 * 0.75 + 0.25 = 0.625.
        s = std::sqrt(s) * ((1.0f - s) * sat) + s;
    } else {
        s = s * (sat + 1.0f);
    }
    h = std::fmod(hue / 360.0f + h, 1.0f);
    // fmod keeps the sign of its dividend, so a negative turn needs the added 1. A tiny negative
    // rounds up to exactly 1 there, which the second fmod brings back to 0.
    if (h < 0.0f) h += 1.0f;
    h = std::fmod(h, 1.0f);
    if (h < 0.0f) h += 1.0f;
    const float h6 = h * 6.0f;
    const float c = std::clamp(s, 0.0f, 1.0f) * v;
    const float x = (1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f)) * c;
    const float base = v - c;
    // A NaN hue reaches here as NaN: the saturating conversion makes it sector 0.
    switch (sat_cast<int32_t>(h6)) {
        case 0:
            r = c, g = x, b = 0.0f;
            break;
        case 1:
            r = x, g = c, b = 0.0f;
            break;
        case 2:
            r = 0.0f, g = c, b = x;
            break;
        case 3:
            r = 0.0f, g = x, b = c;
            break;
        case 4:
            r = x, g = 0.0f, b = c;
            break;
        default:
            r = c, g = 0.0f, b = x;
            break;
    }
    r += base;
    g += base;
    b += base;
}

}  // namespace

// `blurred` must hold at least as many pixels as `rgba`, in the same layout.
void sharpen_rows(std::span<uint8_t> rgba, std::span<const uint8_t> blurred, float amount) {
    for_each_pixel(rgba.size() / 4, [&](size_t i) {
        uint8_t* p = &rgba[i * 4];
        const uint8_t* q = &blurred[i * 4];
        const float a = p[3];
        for (int c = 0; c < 3; ++c) {
            const float v = static_cast<float>(p[c]);
            p[c] = within_alpha((v - static_cast<float>(q[c])) * amount + v, a);
        }
    });
}

void noise_rows(std::span<uint8_t> rgba, uint32_t w, int32_t ox, int32_t oy, bool monochrome,
                float amount) {
    if (w == 0) return;
    for_each_pixel(rgba.size() / 4, [&](size_t i) {
        uint8_t* p = &rgba[i * 4];
        // Unsigned sums wrap, so a negative origin works: ox = -3 at column 5 gives 2.
        const uint32_t x = static_cast<uint32_t>(ox) + static_cast<uint32_t>(i % w);
        const uint32_t y = static_cast<uint32_t>(oy) + static_cast<uint32_t>(i / w);
        const uint32_t base = (y * 0xD8163841u) ^ (x * 0x8DA6B343u);
        const uint32_t keys[3] = {base, monochrome ? base : base ^ 0xCB1AB31Fu,
                                  monochrome ? base : base ^ 0x9635663Eu};
        const float a = p[3];
        for (int c = 0; c < 3; ++c) {
            const float u = static_cast<float>(noise_hash(keys[c]));
            // Scaling by alpha matches the premultiplied bytes: amount 0.2 at alpha 128 shifts a
            // colour by at most 12.8.
            const float v = ((u / 65535.0f - 0.5f) * amount) * a + static_cast<float>(p[c]);
            p[c] = within_alpha(v, a);
        }
    });
}

void hsb_adjust_rows(std::span<uint8_t> rgba, float hue, float saturation, float brightness,
                     float contrast, float warmth, bool invert) {
    // "Not 0" includes NaN.
    const bool turn = !(hue == 0.0f) || !(saturation == 0.0f);
    const bool warm = !(warmth == 0.0f);
    // Contrast -1 gives slope 0, a flat tone; contrast 1 gives slope 3.
    const float k = 1.0f + (contrast < 0.0f ? contrast : 2.0f * contrast);
    for_each_pixel(rgba.size() / 4, [&](size_t i) {
        uint8_t* p = &rgba[i * 4];
        if (p[3] == 0) return;
        const float alpha = static_cast<float>(p[3]) / 255.0f;
        float c[3];
        for (int j = 0; j < 3; ++j) c[j] = (static_cast<float>(p[j]) / 255.0f) / alpha;
        if (invert) {
            for (float& v : c) v = 1.0f - v;
        }
        if (turn) shift_hue_saturation(c[0], c[1], c[2], hue, saturation);
        if (warm) {
            c[0] = c[0] + 0.12f * warmth;
            c[2] = c[2] - 0.12f * warmth;
        }
        for (int j = 0; j < 3; ++j) {
            // Clamping before alpha is multiplied back keeps the stored colour within alpha.
            const float v = std::clamp((c[j] - 0.5f) * k + 0.5f + brightness * 0.5f, 0.0f, 1.0f);
            p[j] = byte_from_scaled(v * alpha * 255.0f);
        }
    });
}

}  // namespace ivelorn
