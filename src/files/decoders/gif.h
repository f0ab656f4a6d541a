// GIF pictures through giflib: the first image only, placed on the logical screen (transparent
// elsewhere) with the transparency of its graphic control extension.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

Result<DecodedPicture> decode_gif(std::span<const uint8_t> gif, uint64_t limit);

}  // namespace ivelorn
