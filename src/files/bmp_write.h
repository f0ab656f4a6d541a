// The BMP writer for the clipboard: 32-bit pixels with straight alpha behind a version 5 info
// header (bit masks for B, G, R and A, the sRGB colour space), rows bottom first, as programs
// that take "image/bmp" or a version 5 device-independent bitmap expect.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/image.h"
#include "engine/result.h"

namespace ivelorn {

inline constexpr uint32_t BMP_FILE_HEADER_SIZE = 14;
inline constexpr uint32_t BMP_V5_HEADER_SIZE = 124;

// The whole .bmp file: the 14-byte file header, then the device-independent bitmap (which starts
// at BMP_FILE_HEADER_SIZE). A picture whose pixels don't match its size, or one too large for the
// format's 32-bit sizes, is refused.
Result<std::vector<uint8_t>> encode_bmp_v5(const RgbaImage& image);

}  // namespace ivelorn
