// WebP pictures through libwebp: still pictures, or the first frame of an animation composed on
// its canvas, with the orientation of an EXIF chunk.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

Result<DecodedPicture> decode_webp(std::span<const uint8_t> webp, uint64_t limit);

}  // namespace ivelorn
