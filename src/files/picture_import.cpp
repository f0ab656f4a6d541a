// load_image_file:
// 1. Read the whole file ("read {path}" on failure).
// 2. A HEIF-road extension with HEIF content: libheif decodes it, turned by its container.
// 3. Otherwise the format from the first bytes: none is "could not be determined", a refused one
//    "is not supported"; a decoded one goes to its decoder with the 512 MiB limit.
// 4. The decoder's EXIF orientation turns the picture upright.
#include "files/picture_import.h"

#include <new>
#include <string_view>

#include "files/decoders/bmp.h"
#include "files/decoders/gif.h"
#include "files/decoders/heif.h"
#include "files/decoders/ico.h"
#include "files/decoders/jpeg.h"
#include "files/decoders/orientation.h"
#include "files/decoders/picture_format.h"
#include "files/decoders/png.h"
#include "files/decoders/tiff.h"
#include "files/decoders/webp.h"
#include "files/file_read.h"
#include "files/formats.h"

namespace ivelorn {
namespace {

using Decoder = Result<DecodedPicture> (*)(std::span<const uint8_t>, uint64_t);

Decoder decoder_of(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png:
            return decode_png_picture;
        case PictureFormat::Jpeg:
            return decode_jpeg;
        case PictureFormat::Gif:
            return decode_gif;
        case PictureFormat::WebP:
            return decode_webp;
        case PictureFormat::Tiff:
            return decode_tiff;
        case PictureFormat::Bmp:
            return decode_bmp;
        case PictureFormat::Ico:
            return decode_ico;
        default:
            return nullptr;
    }
}

// A decoder's picture, upright; an allocation that fails inside the limit is reported as the limit.
Result<RgbaImage> upright(Decoder decode, std::span<const uint8_t> bytes, uint64_t memory_limit) {
    try {
        Result<DecodedPicture> p = decode(bytes, memory_limit);
        if (!p) return p.error();
        return apply_orientation(std::move(p->image), p->orientation);
    } catch (const std::bad_alloc&) {
        return Error{"Memory limit exceeded", {}};
    }
}

}  // namespace

Result<RgbaImage> load_image_bytes(std::span<const uint8_t> bytes, uint64_t memory_limit) {
    const std::optional<PictureFormat> format = sniff_picture_format(bytes);
    if (!format) return Error{"The image format could not be determined", {}};
    const Decoder decode = decoder_of(*format);
    if (!decode) {
        return Error{
            "The image format " + std::string(picture_format_name(*format)) + " is not supported",
            {}};
    }
    return upright(decode, bytes, memory_limit);
}

Result<RgbaImage> load_heif_bytes(std::span<const uint8_t> bytes, uint64_t memory_limit) {
    if (!looks_like_heif(bytes)) return load_image_bytes(bytes, memory_limit);
    return upright(decode_heif, bytes, memory_limit);
}

Result<RgbaImage> load_image_file(const std::filesystem::path& path, const PictureLimits& limits) {
    Result<std::vector<uint8_t>> bytes = read_file_bounded(path, limits.read);
    if (!bytes) return bytes.error().wrap("read " + path.string());
    return is_heif_path(path) ? load_heif_bytes(*bytes, limits.memory)
                              : load_image_bytes(*bytes, limits.memory);
}

}  // namespace ivelorn
