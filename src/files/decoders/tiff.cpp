// 1. Open the bytes through client callbacks with a cap on any single allocation and an error
//    handler that keeps the first message (libtiff otherwise prints to stderr).
// 2. Check width x height x 4 against the memory limit before the RGBA reader allocates.
// 3. Floating-point and 32-bit integer samples, which the RGBA reader refuses, are read strip by
//    strip (or tile by tile) and converted here: a float clamped to 0..1 and scaled, an integer
//    by its top 8 bits; grey or RGB with an optional alpha, interleaved or in planes.
// 4. Anything else: the stored rows top first through libtiff's RGBA reader (its own flipping is
//    turned off: the orientation is applied with the other formats').
// 5. Premultiplied output made straight.
#include "files/decoders/tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/alpha_convert.h"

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

// ---- floating-point and 32-bit integer samples ------------------------------------------------

// How the samples of a picture the RGBA reader cannot read are laid out.
struct DeepLayout {
    uint16_t bits = 0;           // 16, 32 or 64 (float), 32 (integer)
    uint16_t format = 0;         // SAMPLEFORMAT_*
    uint16_t samples = 0;        // per pixel
    uint16_t colours = 0;        // 1 grey, 3 RGB
    bool white_is_zero = false;  // grey stored inverted
    bool alpha = false;          // the sample after the colours is alpha
    bool associated = false;     // ... premultiplied
    bool planar = false;         // one plane per sample
};

bool needs_deep_reader(TIFF* tif) {
    uint16_t bits = 1, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    return format == SAMPLEFORMAT_IEEEFP || bits == 32;
}

Result<DeepLayout> deep_layout(TIFF* tif) {
    DeepLayout l;
    uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    l.planar = planar == PLANARCONFIG_SEPARATE;
    const bool is_float = l.format == SAMPLEFORMAT_IEEEFP;
    const bool bits_ok = is_float ? (l.bits == 16 || l.bits == 32 || l.bits == 64) : l.bits == 32;
    if (!bits_ok || l.format == SAMPLEFORMAT_COMPLEXINT || l.format == SAMPLEFORMAT_COMPLEXIEEEFP)
        return Error{"unsupported TIFF sample format", {}};
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        l.colours = 1;
        l.white_is_zero = photometric == PHOTOMETRIC_MINISWHITE;
    } else if (photometric == PHOTOMETRIC_RGB) {
        l.colours = 3;
    } else {
        return Error{"unsupported TIFF layout", {}};
    }
    if (l.samples < l.colours) return Error{"unsupported TIFF layout", {}};
    // Which extra sample is alpha, as libtiff's RGBA reader decides it for shallower pictures.
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
    const uint16_t kind = extra > 0 && kinds ? kinds[0] : EXTRASAMPLE_UNSPECIFIED;
    l.alpha = l.samples > l.colours && (kind != EXTRASAMPLE_UNSPECIFIED || l.samples > 3);
    l.associated = kind != EXTRASAMPLE_UNASSALPHA;
    return l;
}

float half_to_float(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    float v = 0.0f;
    if (exponent == 0) {
        v = std::ldexp(float(mantissa), -24);  // subnormal
    } else if (exponent == 31) {
        v = mantissa ? NAN : INFINITY;
    } else {
        v = std::ldexp(float(mantissa | 0x400), exponent - 25);
    }
    return (h & 0x8000) ? -v : v;
}

// One stored sample (in the machine's byte order: libtiff swaps it) as a byte.
uint8_t sample_byte(const uint8_t* p, const DeepLayout& l) {
    double v = 0.0;
    if (l.format == SAMPLEFORMAT_IEEEFP) {
        if (l.bits == 16) {
            uint16_t h;
            std::memcpy(&h, p, 2);
            v = half_to_float(h);
        } else if (l.bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            v = f;
        } else {
            std::memcpy(&v, p, 8);
        }
        // NaN and below 0 give 0, above 1 gives 255.
        v = v > 0.0 ? std::min(v, 1.0) : 0.0;
        return uint8_t(v * 255.0 + 0.5);
    }
    uint32_t u;
    std::memcpy(&u, p, 4);
    if (l.format == SAMPLEFORMAT_INT) {
        const int32_t i = std::bit_cast<int32_t>(u);
        return i < 0 ? 0 : uint8_t(uint32_t(i) >> 23);
    }
    return uint8_t(u >> 24);
}

// Puts the samples of one block (a strip or a tile) into the picture: `cols` x `rows` pixels at
// (x0, y0), rows `stride` pixels apart in `block`; every sample of a pixel, or only sample
// `plane` when the samples lie in planes.
void put_block(const uint8_t* block, uint32_t x0, uint32_t y0, uint32_t stride, uint32_t cols,
               uint32_t rows, uint16_t plane, const DeepLayout& l, RgbaImage& img) {
    const size_t bytes = l.bits / 8;
    const uint16_t per_pixel = l.planar ? 1 : l.samples;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < cols; ++c) {
            const uint8_t* p = block + (size_t{r} * stride + c) * per_pixel * bytes;
            uint8_t* out = img.pixel(x0 + c, y0 + r);
            for (uint16_t k = 0; k < per_pixel; ++k, p += bytes) {
                const uint16_t s = l.planar ? plane : k;
                if (s < l.colours) {
                    uint8_t v = sample_byte(p, l);
                    if (l.white_is_zero) v = uint8_t(255 - v);
                    if (l.colours == 1) {
                        out[0] = out[1] = out[2] = v;
                    } else {
                        out[s] = v;
                    }
                } else if (s == l.colours && l.alpha) {
                    out[3] = sample_byte(p, l);
                }
            }
        }
    }
}

// Reads the picture block by block into `img` (w x h, transparent).
Status read_deep(TIFF* tif, const DeepLayout& l, uint32_t w, uint32_t h, uint64_t limit,
                 const Source& src, RgbaImage& img) {
    const uint16_t planes = l.planar ? l.samples : 1;
    const size_t pixel_bytes = size_t(l.bits / 8) * (l.planar ? 1 : l.samples);
    const bool tiled = TIFFIsTiled(tif);
    uint32_t bw = w, bh = 0;  // block width and height: a strip spans the whole width
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &bw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &bh);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bh);
        bh = std::min(bh, h);
    }
    if (bw == 0 || bh == 0) return Error{"invalid TIFF block size", {}};
    const uint64_t block_bytes = uint64_t{bw} * bh * pixel_bytes;
    if (block_bytes > limit) return Error{"Memory limit exceeded", {}};
    // Left unset: a block the file declares large but holds little of costs only what is read.
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(block_bytes);
    const tmsize_t block_size = tmsize_t(block_bytes);
    for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < h; y += bh) {
            for (uint32_t x = 0; x < w; x += bw) {
                const uint32_t cols = std::min(bw, w - x), rows = std::min(bh, h - y);
                const tmsize_t got =
                    tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, plane),
                                                block.get(), block_size)
                          : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, plane), block.get(),
                                                 block_size);
                const uint64_t needed = (uint64_t{rows - 1} * bw + cols) * pixel_bytes;
                if (got < 0 || uint64_t(got) < needed)
                    return tiff_error(src, "invalid TIFF image data");
                put_block(block.get(), x, y, bw, cols, rows, plane, l, img);
            }
        }
    }
    if (!l.alpha) {
        for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    } else if (l.associated) {
        unpremultiply_pixels(img.pixels.data(), uint64_t{w} * h);
    }
    return {};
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

    if (needs_deep_reader(tif.get())) {
        Result<DeepLayout> layout = deep_layout(tif.get());
        if (!layout) return layout.error();
        DecodedPicture out;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &out.orientation);
        out.image = blank_picture(w, h);
        if (Status s = read_deep(tif.get(), *layout, w, h, limit, src, out.image); !s)
            return s.error();
        return out;
    }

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
