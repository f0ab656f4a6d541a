// load_image_file:
// 1. Read the first 64 KiB ("read {path}" on failure). Unless it is HEIF content on the HEIF road,
//    the format from the first bytes: none is "could not be determined", a refused one "is not
//    supported", and a declared size over the memory limit "Memory limit exceeded", all before
//    the rest of the file is read.
// 2. Read the rest of the file.
// 3. A HEIF-road extension with HEIF content: libheif decodes it, turned by its container.
// 4. Otherwise the decoder of the format, with the 512 MiB limit.
// 5. The decoder's EXIF orientation turns the picture upright.
#include "files/picture_import.h"

#include <new>
#include <string_view>

#include "files/decoders/bmp.h"
#include "files/decoders/declared_size.h"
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
#include "files/png_decode.h"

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

// The decoder for the format the first bytes show, or why there is none.
Result<Decoder> decoder_for(std::span<const uint8_t> head) {
    const std::optional<PictureFormat> format = sniff_picture_format(head);
    if (!format) return Error{"The image format could not be determined", {}};
    const Decoder decode = decoder_of(*format);
    if (!decode) {
        return Error{
            "The image format " + std::string(picture_format_name(*format)) + " is not supported",
            {}};
    }
    return decode;
}

// A file refused by its first bytes alone: no decoder for them, a PNG damaged at its start, or a
// declared picture larger than the memory limit. The decoder checks again, and checks what the
// head does not show.
Status check_head(std::span<const uint8_t> head, bool heif_road, uint64_t memory_limit) {
    if (heif_road && looks_like_heif(head)) return {};
    Result<Decoder> decode = decoder_for(head);
    if (!decode) return decode.error();
    const PictureFormat format = *sniff_picture_format(head);
    // An empty size is left to the decoder, whose message knows the format's own rules.
    const std::optional<DeclaredSize> size = declared_picture_size(format, head);
    if (size && size->width != 0 && size->height != 0) {
        if (Status s = check_picture_size(size->width, size->height, memory_limit); !s) return s;
    }
    if (format == PictureFormat::Png) return check_png_chunks(head);
    return {};
}

// Enough to show every signature and, in nearly every file, the declared size.
constexpr size_t HEAD_BYTES = size_t{64} << 10;

}  // namespace

Result<RgbaImage> load_image_bytes(std::span<const uint8_t> bytes, uint64_t memory_limit) {
    Result<Decoder> decode = decoder_for(bytes);
    if (!decode) return decode.error();
    return upright(*decode, bytes, memory_limit);
}

Result<RgbaImage> load_heif_bytes(std::span<const uint8_t> bytes, uint64_t memory_limit) {
    if (!looks_like_heif(bytes)) return load_image_bytes(bytes, memory_limit);
    return upright(decode_heif, bytes, memory_limit);
}

Result<RgbaImage> load_image_file(const std::filesystem::path& path, const PictureLimits& limits) {
    const bool heif = is_heif_path(path);
    Result<FileStart> start = read_file_start(path, limits.read, HEAD_BYTES);
    if (!start) return start.error().wrap("read " + path.string());
    if (Status s = check_head(start->head, heif, limits.memory); !s) return s.error();
    Result<std::vector<uint8_t>> bytes = read_file_rest(std::move(*start));
    if (!bytes) return bytes.error().wrap("read " + path.string());
    return heif ? load_heif_bytes(*bytes, limits.memory) : load_image_bytes(*bytes, limits.memory);
}

}  // namespace ivelorn
