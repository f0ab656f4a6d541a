// Decodes arbitrary bytes as a picture: the format recognised from the first bytes, then PNG,
// JPEG, GIF, WebP, TIFF, BMP or ICO with the memory limit; the same bytes also go the HEIF road
// (libheif for HEIF content, the others as above).
#include <cstddef>
#include <cstdint>
#include <span>

#include "files/picture_import.h"

namespace {

void check(const ivelorn::Result<ivelorn::RgbaImage>& r) {
    // A decoded picture holds exactly its pixels.
    if (r.ok() && r->pixels.size() != size_t{r->width} * r->height * 4) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    check(ivelorn::load_image_bytes(bytes));
    check(ivelorn::load_heif_bytes(bytes));
    return 0;
}
