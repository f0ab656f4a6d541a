// Numeric helpers shared by every pixel operation.
//
// Every float-to-integer conversion in the program goes through sat_cast: a plain C++ cast of NaN
// or of a value beyond the target's range is undefined behaviour, and the pixel rules want NaN to
// become 0 and out-of-range values to stop at the limit.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace ivelorn {

// Saturating conversion: NaN -> 0, beyond the range -> the nearest limit, otherwise truncation
// toward zero.
template <std::integral I, std::floating_point F>
inline I sat_cast(F v) {
    using L = std::numeric_limits<I>;
    const double d = static_cast<double>(v);
    if (d != d) return 0;
    if constexpr (sizeof(I) < 8) {
        // Every limit of a type up to 32 bits is exact in a double.
        if (d <= static_cast<double>(L::min())) return L::min();
        if (d >= static_cast<double>(L::max())) return L::max();
    } else {
        // 64-bit limits are not exact in a double; compare with the powers of two around them.
        constexpr double hi = L::is_signed ? 9223372036854775808.0 : 18446744073709551616.0;
        constexpr double lo = L::is_signed ? -9223372036854775808.0 : 0.0;
        if (d >= hi) return L::max();
        if (d <= lo) return L::min();
    }
    return static_cast<I>(d);
}

// Saturating narrowing of a wider integer.
template <std::integral To, std::integral From>
constexpr To sat_int(From v) {
    if (std::cmp_less(v, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    if (std::cmp_greater(v, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    return static_cast<To>(v);
}

// A product of two 8-bit values scaled back to 8 bits: (p + 127) / 255.
constexpr uint32_t mul_div_255(uint32_t p) { return (p + 127) / 255; }

// Straight to premultiplied colour component: (c * a + 127) / 255.
constexpr uint8_t premultiply(uint8_t c, uint8_t a) {
    return static_cast<uint8_t>(mul_div_255(uint32_t{c} * a));
}

// Premultiplied to straight: 0 when a is 0, else (c * 255 + a / 2) / a capped at 255.
constexpr uint8_t unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0) return 0;
    return static_cast<uint8_t>(std::min<uint32_t>((uint32_t{c} * 255 + a / 2) / a, 255));
}

// Un-premultiplying after a resample, where a colour can exceed its alpha: c is capped at a first.
constexpr uint8_t unpremultiply_capped(uint8_t c, uint8_t a) {
    return unpremultiply(std::min(c, a), a);
}

// A byte read into the floating-point pipelines.
constexpr float unit_from_byte(uint8_t b) { return static_cast<float>(b) / 255.0f; }

// A 0..1 value written back as a byte: clamp to 0..1, then v * 255 + 0.5 clamped and truncated.
inline uint8_t byte_from_unit(float v) {
    v = std::clamp(v, 0.0f, 1.0f);  // NaN passes through clamp; sat_cast turns it into 0
    const float s = v * 255.0f + 0.5f;
    return static_cast<uint8_t>(std::clamp(sat_cast<int32_t>(s), 0, 255));
}

// A float already in byte scale written back: clamp(v + 0.5, 0, 255), truncated.
inline uint8_t byte_from_scaled(float v) {
    const float s = std::clamp(v + 0.5f, 0.0f, 255.0f);
    return static_cast<uint8_t>(sat_cast<int32_t>(s));
}

}  // namespace ivelorn
