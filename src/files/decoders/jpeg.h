// JPEG pictures through libjpeg-turbo: grey, YCbCr, RGB, CMYK and YCCK to straight RGBA8, with
// the orientation of an EXIF APP1 segment.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

// More scans than any real progressive file has: a file with more is refused, since every scan of
// a crafted file can cost a pass over the whole picture.
inline constexpr int JPEG_SCAN_LIMIT = 500;

// How often the scans of a file may visit every coefficient of the picture, all scans together:
// libjpeg's own progression visits each about three times, while a few hundred crafted
// refinement scans of a large picture, each walking all its coefficients, take tens of seconds.
// Small pictures may always take JPEG_SCAN_WORK_FLOOR visits (a few tens of milliseconds).
inline constexpr uint64_t JPEG_COEFFICIENT_PASSES = 12;
inline constexpr uint64_t JPEG_SCAN_WORK_FLOOR = uint64_t{1} << 26;

Result<DecodedPicture> decode_jpeg(std::span<const uint8_t> jpeg, uint64_t limit);

}  // namespace ivelorn
