// write_webp:
// 1. Refuse a side above the format's limit with our own text (the library only says
//    "bad dimension").
// 2. Configure (export_webp_config), import the RGBA pixels as ARGB.
// 3. WebPEncode streams its output through the writer callback into the ByteSink.
#include "files/webp_write.h"

#include <webp/encode.h>

#include <array>
#include <string>
#include <string_view>

namespace ivelorn {
namespace {

// By WebPEncodingError value.
constexpr std::array<std::string_view, VP8_ENC_ERROR_LAST> ENCODER_ERRORS = {
    "no error",
    "out of memory",
    "out of memory while flushing the WebP encoder",
    "WebP encoder: a null parameter",
    "WebP encoder: invalid configuration",
    "WebP encoder: bad picture dimension",
    "WebP encoder: partition 0 too big",
    "WebP encoder: partition too big",
    "WebP encoder: write failed",
    "WebP file larger than 4 GB",
    "WebP encoder: cancelled",
};

// Returning 0 makes WebPEncode stop at the first chunk the sink could not take. The reason stays
// in the sink's status, where write_webp looks for it afterwards.
int sink_writer(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* sink = static_cast<ByteSink*>(picture->custom_ptr);
    sink->put(data, size);
    return sink->status.ok() ? 1 : 0;
}

// A code past the end of the table, as a newer library might return, is reported by its number
// instead of indexing out of bounds.
std::string encoder_error(WebPEncodingError code) {
    const auto i = static_cast<size_t>(code);
    if (i < ENCODER_ERRORS.size()) return std::string(ENCODER_ERRORS[i]);
    return "WebP encoder error " + std::to_string(i);
}

}  // namespace

Status check_webp_size(uint32_t width, uint32_t height) {
    if (width <= WEBP_MAX_SIDE && height <= WEBP_MAX_SIDE) return {};
    return Error{"WebP pictures are limited to 16383×16383 px (picture is " +
                     std::to_string(width) + "×" + std::to_string(height) + ")",
                 {}};
}

bool export_webp_config(WebPConfig& config) {
    // Both calls fill in the configuration, so they come before the fields set by hand;
    // WebPConfigInit would reset `exact` to 0.
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 0)) return false;
    config.lossless = 1;
    config.exact = 1;
    return true;
}

Status write_webp(const RgbaImage& image, ByteSink& out) {
    // Checked before anything is allocated. It also keeps the casts to int below in range: the
    // widest row is 16383 * 4 = 65532 bytes.
    if (Status s = check_webp_size(image.width, image.height); !s) return s;
    WebPConfig config;
    if (!export_webp_config(config)) return Error{"WebP encoder: library version mismatch", {}};
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return Error{"WebP encoder: library version mismatch", {}};
    pic.use_argb = 1;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    // The import copies the pixels into memory owned by `pic`, so from here each way out has to
    // pass WebPPictureFree.
    if (!WebPPictureImportRGBA(&pic, image.pixels.data(), static_cast<int>(image.width) * 4)) {
        WebPPictureFree(&pic);
        return Error{"out of memory", {}};
    }
    pic.writer = sink_writer;
    pic.custom_ptr = &out;
    const bool ok = WebPEncode(&config, &pic) != 0;
    // Kept aside so that the picture can be freed in one place, whether the encoding worked or
    // not.
    const WebPEncodingError code = pic.error_code;
    WebPPictureFree(&pic);
    // The sink's error goes first: a refused write also makes WebPEncode fail, but only with the
    // general "write failed" text.
    if (!out.status.ok()) return out.status;
    if (!ok) return Error{encoder_error(code), {}};
    return {};
}

}  // namespace ivelorn
