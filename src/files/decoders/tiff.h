// TIFF pictures through libtiff: the first directory, any layout libtiff's RGBA reader handles,
// un-premultiplied, with the orientation tag turned by us.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

Result<DecodedPicture> decode_tiff(std::span<const uint8_t> tiff, uint64_t limit);

}  // namespace ivelorn
