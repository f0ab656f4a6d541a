// PNG decoding through libspng to straight 8-bit RGBA, with a bound on the decoded size that is
// checked from the header before anything is allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/image.h"
#include "engine/result.h"

namespace ivelorn {

// The largest picture a layer of the biggest canvas needs: 16384 x 16384 pixels of 4 bytes.
inline constexpr uint64_t LAYER_PICTURE_LIMIT = uint64_t{16384} * 16384 * 4;

// Decodes `png` row by row: on_header(width, height) once the header passed the size check, then
// on_row(y, row) for every row from top to bottom, each row 4 x width bytes of straight RGBA
// (grey, palette, RGB and 16-bit pictures converted, tRNS applied). A picture whose RGBA8 form
// exceeds `max_decoded_bytes` fails with "Memory limit exceeded"; other faults give the decoder's
// message. Only rows of a complete, valid image should be kept: a fault can show after the last
// row was handed over.
Status decode_png_rows(std::span<const uint8_t> png, uint64_t max_decoded_bytes,
                       const std::function<Status(uint32_t width, uint32_t height)>& on_header,
                       const std::function<void(uint32_t y, const uint8_t* row)>& on_row);

// The whole picture at once.
Result<RgbaImage> decode_png(std::span<const uint8_t> png, uint64_t max_decoded_bytes);

// The most bytes a PNG of width x height can need: every row stored uncompressed at 8 bytes a
// pixel (RGBA, 16 bits) behind its filter byte, with deflate's and the chunks' own overhead, and
// 16 MiB for ancillary chunks. Data beyond it belongs to no picture of that size.
uint64_t png_size_bound(uint32_t width, uint32_t height);

// Checks the chunks that lie in `prefix`, the first bytes of a PNG (signature included): each
// must have a name of four letters and a length PNG allows, and each complete critical one a
// matching CRC. Errors: "bad chunk name", "bad chunk CRC", "chunk too long".
Status check_png_chunks(std::span<const uint8_t> prefix);

}  // namespace ivelorn
