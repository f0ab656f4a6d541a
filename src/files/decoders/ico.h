// ICO files: the largest picture of the directory (a width or height byte of 0 means 256), held
// as a PNG or as an icon DIB with its AND mask.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

Result<DecodedPicture> decode_ico(std::span<const uint8_t> ico, uint64_t limit);

}  // namespace ivelorn
