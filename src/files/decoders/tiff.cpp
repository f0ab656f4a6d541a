// 1. Open the bytes through client callbacks with a cap on any single allocation and an error
//    handler that keeps the first message (libtiff otherwise prints to stderr).
// 2. Check width x height x 4 against the memory limit before the RGBA reader allocates.
// 3. Read the stored rows top first (libtiff's own flipping is turned off: the orientation is
//    applied with the other formats'), then make its premultiplied output straight.
#include "files/decoders/tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace ivelorn {
namespace {

struct Source {
    std::span<const uint8_t> bytes;
    uint64_t at = 0;
    std::string error;
};

tmsize_t read_source(thandle_t h, void* buf, tmsize_t len) {
    auto* s = static_cast<Source*>(h);
    if (len <= 0 || s->at >= s->bytes.size()) return 0;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(len), s->bytes.size() - s->at);
    std::memcpy(buf, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t write_source(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t seek_source(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<Source*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = s->at;
    if (whence == SEEK_END) base = s->bytes.size();
    s->at = base + off;
    return s->at;
}
int close_source(thandle_t) {
    return 0;
}
toff_t size_source(thandle_t h) {
    return static_cast<Source*>(h)->bytes.size();
}
int map_source(thandle_t, void**, toff_t*) {
    return 0;
}
void unmap_source(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* s = static_cast<Source*>(user);
    if (s->error.empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        s->error = buf;
    }
    return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

Error tiff_error(const Source& s, const char* fallback) {
    return Error{s.error.empty() ? fallback : s.error, {}};
}

}  // namespace

Result<DecodedPicture> decode_tiff(std::span<const uint8_t> bytes, uint64_t limit) {
    static_assert(std::endian::native == std::endian::little,
                  "libtiff's packed ABGR words are R, G, B, A bytes only on little-endian");
    Source src{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsFree> opts(TIFFOpenOptionsAlloc());
    if (!opts) return Error{"out of memory", {}};
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), static_cast<tmsize_t>(limit));
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), on_error, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), on_warning, &src);
    std::unique_ptr<TIFF, TiffClose> tif(
        TIFFClientOpenExt("picture", "rm", &src, read_source, write_source, seek_source,
                          close_source, size_source, map_source, unmap_source, opts.get()));
    if (!tif) return tiff_error(src, "invalid TIFF data");

    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
        return tiff_error(src, "TIFF has no image size");
    if (Status s = check_picture_size(w, h, limit); !s) return s.error();

    char message[1024] = {};
    TIFFRGBAImage reader{};
    if (!TIFFRGBAImageOK(tif.get(), message) || !TIFFRGBAImageBegin(&reader, tif.get(), 1, message))
        return Error{message[0] ? message : "unsupported TIFF layout", {}};
    DecodedPicture out;
    out.orientation = reader.orientation;
    reader.orientation = ORIENTATION_TOPLEFT;
    reader.req_orientation = ORIENTATION_TOPLEFT;
    out.image = blank_picture(w, h);
    // The buffer is handed to libtiff as the 32-bit words it writes; we only read it as bytes.
    const int ok =
        TIFFRGBAImageGet(&reader, reinterpret_cast<uint32_t*>(out.image.pixels.data()), w, h);
    TIFFRGBAImageEnd(&reader);
    if (!ok) return tiff_error(src, "invalid TIFF image data");
    unpremultiply_pixels(out.image.pixels.data(), uint64_t{w} * h);
    return out;
}

}  // namespace ivelorn
