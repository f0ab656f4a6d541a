// The per-pixel filters of a dense premultiplied RGBA8 buffer: the combine step of Sharpen, Noise,
// and hue / saturation / brightness with contrast, warmth and invert.
//
// Each rewrites the buffer in place, keeps every alpha byte and every colour byte within 0 ..
// alpha, and reads no pixel but its own, so the pool may split the work anywhere.
#pragma once

#include <cstdint>
#include <span>

namespace ivelorn {

// Unsharp mask: each colour moves away from its blurred value `blurred` by `amount` times the
// difference.
void sharpen_rows(std::span<uint8_t> rgba, std::span<const uint8_t> blurred, float amount);

// Adds noise that is a fixed function of the canvas position: (ox, oy) is where the buffer's
// first pixel lies on the canvas, so any region filtered gives each pixel the same noise.
void noise_rows(std::span<uint8_t> rgba, uint32_t w, int32_t ox, int32_t oy, bool monochrome,
                float amount);

// Hue in degrees; saturation, brightness, contrast and warmth nominally -1 .. 1.
void hsb_adjust_rows(std::span<uint8_t> rgba, float hue, float saturation, float brightness,
                     float contrast, float warmth, bool invert);

}  // namespace ivelorn
