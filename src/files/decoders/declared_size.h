// The picture size a file's header declares, read from the first bytes of the file alone, so that
// a picture too large for its budget is refused before the rest of the file is read or decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "files/decoders/picture_format.h"

namespace ivelorn {

struct DeclaredSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Width and height from the IHDR chunk that must open a PNG, or none when the bytes do not start
// with the PNG signature and an IHDR chunk.
std::optional<DeclaredSize> png_declared_size(std::span<const uint8_t> head);

// The size `head` declares for a picture of `format`: PNG's IHDR, GIF's logical screen, BMP's
// info header, WebP's canvas, JPEG's frame header when it lies within `head`. None where the
// format keeps it elsewhere (TIFF, ICO) or the head does not show it; the decoder then checks.
std::optional<DeclaredSize> declared_picture_size(PictureFormat format,
                                                  std::span<const uint8_t> head);

}  // namespace ivelorn
