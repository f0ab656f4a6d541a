// The WebP encoder of export: lossless (VP8L) with alpha, keeping the colour under fully
// transparent pixels exactly.
#pragma once

#include <webp/encode.h>

#include <cstdint>

#include "engine/image.h"
#include "engine/result.h"
#include "files/byte_sink.h"

namespace ivelorn {

// The format's limit on either side.
inline constexpr uint32_t WEBP_MAX_SIDE = 16383;

// "WebP pictures are limited to 16383×16383 px (picture is {w}×{h})" when a side is too large.
Status check_webp_size(uint32_t width, uint32_t height);

// The encoder settings of export: lossless, `exact` (the simple API cannot set it, and without it
// the colour under fully transparent pixels is thrown away) and the library's fastest lossless
// effort (preset 0: method 0, quality 0). Exported at 4096 x 4096 (bench/files/webp_bench.cpp),
// the library's default effort (method 4, quality 75) took 8 to 15 times as long as the PNG
// export, for files 7 to 30 % smaller; preset 0 takes 2 to 4 times the PNG export (the least of
// the library's settings: it has no faster lossless road), and its files are still smaller than
// the PNG's. False when the library's version does not match.
bool export_webp_config(WebPConfig& config);

// Encodes the straight-alpha `image` into `out`. A side above WEBP_MAX_SIDE gives "WebP pictures
// are limited to 16383×16383 px (picture is {w}×{h})"; an encoder failure its text from the table
// of encoder codes.
Status write_webp(const RgbaImage& image, ByteSink& out);

}  // namespace ivelorn
