// JPEG pictures through libjpeg-turbo: grey, YCbCr, RGB, CMYK and YCCK to straight RGBA8, with
// the orientation of an EXIF APP1 segment.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

// More scans than any real progressive file has: a file with more is refused, since every scan of
// a crafted file can cost a pass over the whole picture.
inline constexpr int JPEG_SCAN_LIMIT = 500;

Result<DecodedPicture> decode_jpeg(std::span<const uint8_t> jpeg, uint64_t limit);

}  // namespace ivelorn
