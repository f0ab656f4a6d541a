// BMP pictures and bare device-independent bitmaps (as the clipboard and icons carry them), read
// by a bounded reader of our own: every size comes from the headers and is checked before use.
#pragma once

#include <span>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

// A .bmp file: the 14-byte file header, then a DIB.
Result<DecodedPicture> decode_bmp(std::span<const uint8_t> bmp, uint64_t limit);

// A bare DIB: an info header (12, 40, 52, 56, 108 or 124 bytes), its masks and colour table, then
// the pixels right after them.
Result<RgbaImage> decode_dib(std::span<const uint8_t> dib, uint64_t limit);

// An icon's DIB: its header gives twice the height, the colour rows are followed by a 1-bit AND
// mask whose set bits are transparent. A 32-bit entry keeps its own alpha unless all of it is 0.
Result<RgbaImage> decode_icon_dib(std::span<const uint8_t> dib, uint64_t limit);

}  // namespace ivelorn
