/*
 * Decodes the pixels first, then opens the same bytes again in a separate libspng context just for
 * the orientation. A picture that fails to decode returns its error before that second pass, while
 * trouble in the second pass only gives orientation 1.
 */
#include "files/decoders/png.h"

#include <spng.h>

#include <memory>

#include "files/decoders/exif.h"
#include "files/png_decode.h"

namespace ivelorn {
namespace {

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// The eXIf chunk ahead of the image data, if there is one; 1 otherwise.
uint16_t png_orientation(std::span<const uint8_t> png) {
    std::unique_ptr<spng_ctx, CtxFree> ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_buffer(ctx.get(), png.data(), png.size())) return 1;
    spng_exif exif{};
    if (spng_get_exif(ctx.get(), &exif)) return 1;
    // The EXIF bytes belong to the context, so they are parsed before ctx frees them on return.
    return exif_orientation({reinterpret_cast<const uint8_t*>(exif.data), exif.length});
}

}  // namespace

Result<DecodedPicture> decode_png_picture(std::span<const uint8_t> png, uint64_t limit) {
    Result<RgbaImage> image = decode_png(png, limit);
    if (!image) return image.error();
    return DecodedPicture{std::move(*image), png_orientation(png)};
}

}  // namespace ivelorn
