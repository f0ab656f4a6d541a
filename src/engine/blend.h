// The twelve separable blend functions and the blending of one tile of premultiplied pixels onto
// another (merging a layer down, committing a free transform).
//
// Every formula is evaluated in f32 in one fixed order, shared by blend_tile and the compositor,
// so that a merged layer and the composite of the same two layers agree to the bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>

#include "engine/document.h"

namespace ivelorn {

// Square root for the blend formulas; the compositor adds a specialisation for its vector type.
template <class T>
struct BlendSqrt {
    static void into(T& r, const T& x) { r = std::sqrt(x); }
};

// One colour channel of a separable blend of straight values into r: b is the backdrop, s the
// source. T is float, or a vector of floats computing the same formula lane by lane: every case is
// a select between fully computed branches, so the scalar and vector forms give the same bits.
// (Arguments by reference: vector types passed by value would change the calling convention
// between instruction sets.) Normal is not a separable blend; callers composite it themselves.
template <BlendMode M, class T>
inline void blend_channel_into(T& r, const T& b, const T& s) {
    if constexpr (M == BlendMode::Multiply) {
        r = b * s;
    } else if constexpr (M == BlendMode::Screen) {
        r = b + s - b * s;
    } else if constexpr (M == BlendMode::Overlay) {
        const T t = 2.0f * b - 1.0f;
        const T lo = 2.0f * b * s, hi = s + t - t * s;
        r = b <= 0.5f ? lo : hi;
    } else if constexpr (M == BlendMode::Darken) {
        r = b < s ? b : s;
    } else if constexpr (M == BlendMode::Lighten) {
        r = b > s ? b : s;
    } else if constexpr (M == BlendMode::ColorDodge) {
        const T q = b / (1.0f - s);
        const T capped = q < 1.0f ? q : 1.0f;
        const T upper = s >= 1.0f ? 1.0f : capped;
        r = b <= 0.0f ? 0.0f : upper;
    } else if constexpr (M == BlendMode::ColorBurn) {
        const T q = (1.0f - b) / s;
        const T burnt = 1.0f - (q < 1.0f ? q : 1.0f);
        const T lower = s <= 0.0f ? 0.0f : burnt;
        r = b >= 1.0f ? 1.0f : lower;
    } else if constexpr (M == BlendMode::HardLight) {
        const T t = 2.0f * s - 1.0f;
        const T lo = b * (2.0f * s), hi = b + t - t * b;
        r = s <= 0.5f ? lo : hi;
    } else if constexpr (M == BlendMode::SoftLight) {
        T root;
        BlendSqrt<T>::into(root, b);
        const T poly = ((16.0f * b - 12.0f) * b + 4.0f) * b;
        const T d = b <= 0.25f ? poly : root;
        const T lo = b - (1.0f - 2.0f * s) * b * (1.0f - b);
        const T hi = b + (2.0f * s - 1.0f) * (d - b);
        r = s <= 0.5f ? lo : hi;
    } else if constexpr (M == BlendMode::Difference) {
        const T t = b - s;
        r = t < 0.0f ? -t : t;
    } else if constexpr (M == BlendMode::Exclusion) {
        r = b + s - 2.0f * b * s;
    } else if constexpr (M == BlendMode::Add) {
        const T t = b + s;
        r = t < 1.0f ? t : 1.0f;
    } else {
        r = s;
    }
}

template <BlendMode M>
inline float blend_channel_of(float b, float s) {
    float r;
    blend_channel_into<M>(r, b, s);
    return r;
}

// Calls f(std::integral_constant<BlendMode, mode>{}) so that per-pixel loops are built once per
// mode instead of switching on the mode for every channel.
template <class F>
decltype(auto) with_blend_mode(BlendMode mode, F&& f) {
    using B = BlendMode;
    switch (mode) {
        case B::Multiply:
            return f(std::integral_constant<B, B::Multiply>{});
        case B::Screen:
            return f(std::integral_constant<B, B::Screen>{});
        case B::Overlay:
            return f(std::integral_constant<B, B::Overlay>{});
        case B::Darken:
            return f(std::integral_constant<B, B::Darken>{});
        case B::Lighten:
            return f(std::integral_constant<B, B::Lighten>{});
        case B::ColorDodge:
            return f(std::integral_constant<B, B::ColorDodge>{});
        case B::ColorBurn:
            return f(std::integral_constant<B, B::ColorBurn>{});
        case B::HardLight:
            return f(std::integral_constant<B, B::HardLight>{});
        case B::SoftLight:
            return f(std::integral_constant<B, B::SoftLight>{});
        case B::Difference:
            return f(std::integral_constant<B, B::Difference>{});
        case B::Exclusion:
            return f(std::integral_constant<B, B::Exclusion>{});
        case B::Add:
            return f(std::integral_constant<B, B::Add>{});
        case B::Normal:
            break;
    }
    return f(std::integral_constant<B, B::Normal>{});
}

// One colour channel of a separable blend: blend_channel of mode 1..12.
float blend_channel(BlendMode mode, float backdrop, float source);

// Source-over of one premultiplied working pixel s onto d (both R, G, B, A in 0..1).
inline void source_over(float* d, const float* s) {
    const float k = 1.0f - s[3];
    for (int c = 0; c < 4; ++c) d[c] = s[c] + k * d[c];
}

// A separable blend of premultiplied s onto premultiplied d, where both alphas are above 0:
// c = sa * da * B(dc / da, sc / sa) + (1 - da) * sc + (1 - sa) * dc; a = sa + (1 - sa) * da.
template <BlendMode M>
inline void blend_separable(float* d, const float* s) {
    const float sa = s[3], da = d[3];
    for (int c = 0; c < 3; ++c) {
        const float bl = blend_channel_of<M>(d[c] / da, s[c] / sa);
        d[c] = sa * da * bl + (1.0f - da) * s[c] + (1.0f - sa) * d[c];
    }
    d[3] = sa + (1.0f - sa) * da;
}

// Blends premultiplied RGBA8 `src` onto premultiplied RGBA8 `dst` in place, pixel by pixel, over
// the smaller of the two lengths. With `clip` the destination keeps its alpha everywhere, so
// transparent destination pixels stay transparent.
void blend_tile(std::span<uint8_t> dst, std::span<const uint8_t> src, float opacity, BlendMode mode,
                bool clip);

}  // namespace ivelorn
