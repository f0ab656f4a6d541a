// The PNG encoder for layer pictures, previews and PNG export: 8-bit RGBA, no interlacing,
// exactly IHDR, the image data and IEND, with adaptive row filters and the fastest deflate.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/image.h"
#include "engine/result.h"

namespace ivelorn {

// Encodes a straight-alpha RGBA8 picture of width x height (rows top to bottom, 4 bytes a pixel)
// to the bytes of a PNG file. A side of 0, or a byte count other than 4 x width x height, is
// refused.
Result<std::vector<uint8_t>> encode_png(uint32_t width, uint32_t height,
                                        std::span<const uint8_t> rgba);
Result<std::vector<uint8_t>> encode_png(const RgbaImage& image);

// The same encoder over rows produced on demand: row_at(y) is called for y = 0, 1, ... in order
// and gives the 4 x width bytes of row y, which must stay valid until row_at(y + 2) is called.
// Lets a layer be encoded straight from its tiles without a full-size picture in memory.
Result<std::vector<uint8_t>> encode_png_rows(
    uint32_t width, uint32_t height, const std::function<const uint8_t*(uint32_t y)>& row_at);

}  // namespace ivelorn
