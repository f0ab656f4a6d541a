// The WebP encoder of export: lossless (VP8L) with alpha, keeping the colour under fully
// transparent pixels exactly.
#pragma once

#include <cstdint>

#include "engine/image.h"
#include "engine/result.h"
#include "files/byte_sink.h"

namespace ivelorn {

// The format's limit on either side.
inline constexpr uint32_t WEBP_MAX_SIDE = 16383;

// "WebP pictures are limited to 16383×16383 px (picture is {w}×{h})" when a side is too large.
Status check_webp_size(uint32_t width, uint32_t height);

// Encodes the straight-alpha `image` into `out`. A side above WEBP_MAX_SIDE gives "WebP pictures
// are limited to 16383×16383 px (picture is {w}×{h})"; an encoder failure its text from the table
// of encoder codes.
Status write_webp(const RgbaImage& image, ByteSink& out);

}  // namespace ivelorn
