// PNG pictures: the pixels through decode_png, the orientation from an eXIf chunk.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

Result<DecodedPicture> decode_png_picture(std::span<const uint8_t> png, uint64_t limit);

}  // namespace ivelorn
