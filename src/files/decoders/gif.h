// GIF pictures through giflib: the first image only, placed on the logical screen (transparent
// elsewhere) with the transparency of its graphic control extension.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

// What a first frame may cost in decoded pixels beyond the screen's own (about half a second):
// frames larger than their screen are clipped to it, but their rows are decoded whole.
inline constexpr uint64_t GIF_SPARE_PIXELS = uint64_t{1} << 27;

Result<DecodedPicture> decode_gif(std::span<const uint8_t> gif, uint64_t limit);

}  // namespace ivelorn
