// Runs of RGBA8 pixels converted between straight and premultiplied alpha, in place. The results
// are exactly those of premultiply / unpremultiply / unpremultiply_capped in numeric.h; the
// un-premultiplying runs go through a 64 KiB table instead of a division per channel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ivelorn {

// Straight to premultiplied: c = (c * a + 127) / 255.
void premultiply_pixels(uint8_t* px, size_t count);
// Premultiplied to straight: alpha 0 gives four zero bytes, else (c * 255 + a / 2) / a capped.
void unpremultiply_pixels(uint8_t* px, size_t count);
// The same after a resample, where colour may exceed alpha: c is capped at a first.
void unpremultiply_capped_pixels(uint8_t* px, size_t count);

}  // namespace ivelorn
