// Picture files built by the tests themselves with the same codec libraries the program reads
// them with: JPEG (with an EXIF APP1 segment), PNG (with eXIf), WebP (with EXIF), GIF, TIFF and
// HEIF/AVIF. Writers abort on their own errors: a fixture that cannot be built is a broken test.
#pragma once

#include <gif_lib.h>
#include <libheif/heif.h>
#include <spng.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>
// libjpeg's headers need FILE declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/image.h"

namespace ivelorn::test {

using Bytes = std::vector<uint8_t>;

// A picture whose every pixel differs from its neighbours, opaque unless `alpha` is false.
inline RgbaImage distinct_image(uint32_t w, uint32_t h, bool opaque = true) {
    RgbaImage img = RgbaImage::blank(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 37 + y * 11);
            p[1] = static_cast<uint8_t>(y * 53 + 7);
            p[2] = static_cast<uint8_t>((x * y) * 29 + 100);
            p[3] = opaque ? 255 : static_cast<uint8_t>(40 + (x + y) * 13);
        }
    return img;
}

// Big blocks of flat colour, which lossy codecs keep within a few levels.
inline RgbaImage block_image(uint32_t w, uint32_t h) {
    RgbaImage img = RgbaImage::blank(w, h);
    static constexpr uint8_t COLOURS[4][3] = {
        {230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const auto& c = COLOURS[(x * 2 / w) + 2 * (y * 2 / h)];
            uint8_t* p = img.pixel(x, y);
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    return img;
}

// EXIF data holding only an orientation tag, in either byte order.
inline Bytes exif_block(uint16_t orientation, bool big_endian = false, bool prefix = false) {
    Bytes b;
    if (prefix) b = {'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](uint16_t v) {
        if (big_endian)
            b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
        else
            b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        big_endian ? (u16(uint16_t(v >> 16)), u16(uint16_t(v)))
                   : (u16(uint16_t(v)), u16(uint16_t(v >> 16)));
    };
    b.push_back(big_endian ? 'M' : 'I'), b.push_back(big_endian ? 'M' : 'I');
    u16(42), u32(8), u16(1);
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u32(0);
    return b;
}

// A JPEG of the picture, baseline or with libjpeg's own progression of scans.
inline Bytes encode_jpeg(const RgbaImage& img, std::optional<Bytes> exif = std::nullopt,
                         int quality = 95, bool progressive = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long len = 0;
    jpeg_mem_dest(&c, &out, &len);
    c.image_width = img.width, c.image_height = img.height;
    c.input_components = 4, c.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    if (exif) {
        Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), exif->begin(), exif->end());
        jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(img.pixel(0, c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes b(out, out + len);
    jpeg_destroy_compress(&c);
    std::free(out);
    return b;
}

// A CMYK JPEG of one flat colour, inks given as 0..255 coverage; written with the Adobe marker,
// so the samples are stored inverted as every CMYK writer does.
inline Bytes encode_cmyk_jpeg(uint32_t w, uint32_t h, const uint8_t ink[4]) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long len = 0;
    jpeg_mem_dest(&c, &out, &len);
    c.image_width = w, c.image_height = h;
    c.input_components = 4, c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    Bytes row(size_t{w} * 4);
    for (uint32_t x = 0; x < w; ++x)
        for (int i = 0; i < 4; ++i) row[x * 4 + i] = static_cast<uint8_t>(255 - ink[i]);
    while (c.next_scanline < h) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes b(out, out + len);
    jpeg_destroy_compress(&c);
    std::free(out);
    return b;
}

// A PNG of the given layout through libspng; `data` is in that layout (16-bit samples in host
// order).
inline Bytes encode_png_raw(uint32_t w, uint32_t h, uint8_t bit_depth, uint8_t colour_type,
                            const Bytes& data, std::optional<Bytes> exif = std::nullopt) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{w, h, bit_depth, colour_type, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    if (exif) {
        spng_exif e{exif->size(), reinterpret_cast<char*>(exif->data())};
        if (spng_set_exif(ctx, &e)) std::abort();
    }
    if (spng_encode_image(ctx, data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        std::abort();
    size_t len = 0;
    int err = 0;
    auto* out = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &len, &err));
    Bytes b(out, out + len);
    std::free(out);
    spng_ctx_free(ctx);
    return b;
}

inline Bytes encode_png_rgba(const RgbaImage& img, std::optional<Bytes> exif = std::nullopt) {
    return encode_png_raw(img.width, img.height, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
                          Bytes(img.pixels.begin(), img.pixels.end()), std::move(exif));
}

// The file the muxer holds; the muxer is freed.
inline Bytes assemble_webp(WebPMux* mux) {
    WebPData assembled{};
    if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) std::abort();
    Bytes b(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return b;
}

// A lossless WebP, with an EXIF chunk added through the muxer when given.
inline Bytes encode_webp(const RgbaImage& img, std::optional<Bytes> exif = std::nullopt) {
    uint8_t* out = nullptr;
    const size_t len = WebPEncodeLosslessRGBA(img.pixels.data(), int(img.width), int(img.height),
                                              int(img.width) * 4, &out);
    Bytes plain(out, out + len);
    WebPFree(out);
    if (!exif) return plain;
    WebPMux* mux = WebPMuxNew();
    const WebPData image{plain.data(), plain.size()}, chunk{exif->data(), exif->size()};
    WebPMuxSetImage(mux, &image, 1);
    WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
    return assemble_webp(mux);
}

// An animation of the given frames (each a whole canvas), through the muxer.
inline Bytes encode_webp_animation(const std::vector<RgbaImage>& frames) {
    WebPMux* mux = WebPMuxNew();
    std::vector<Bytes> bitstreams;
    for (const RgbaImage& f : frames) bitstreams.push_back(encode_webp(f));
    for (const Bytes& bs : bitstreams) {
        WebPMuxFrameInfo info{};
        info.bitstream = {bs.data(), bs.size()};
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        if (WebPMuxPushFrame(mux, &info, 1) != WEBP_MUX_OK) std::abort();
    }
    WebPMuxAnimParams params{0, 0};
    WebPMuxSetAnimationParams(mux, &params);
    return assemble_webp(mux);
}

// A GIF of palette frames: each frame is (left, top, width, height, indices); the GCE of each
// frame names `transparent` (or none when negative).
struct GifFrame {
    int left, top, width, height;
    Bytes indices;
    int transparent = -1;
};

inline int gif_write(GifFileType* g, const GifByteType* data, int len) {
    auto* out = static_cast<Bytes*>(g->UserData);
    out->insert(out->end(), data, data + len);
    return len;
}

inline Bytes encode_gif(int screen_w, int screen_h, const std::vector<GifColorType>& palette,
                        const std::vector<GifFrame>& frames) {
    Bytes out;
    int err = 0;
    GifFileType* g = EGifOpen(&out, gif_write, &err);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
    EGifSetGifVersion(g, true);
    if (EGifPutScreenDesc(g, screen_w, screen_h, 8, 0, map) == GIF_ERROR) std::abort();
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = f.transparent < 0 ? NO_TRANSPARENT_COLOR : f.transparent;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        if (EGifPutImageDesc(g, f.left, f.top, f.width, f.height, false, nullptr) == GIF_ERROR)
            std::abort();
        Bytes line;
        for (int y = 0; y < f.height; ++y) {
            line.assign(f.indices.begin() + y * f.width, f.indices.begin() + (y + 1) * f.width);
            EGifPutLine(g, line.data(), f.width);
        }
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    return out;
}

// An 8-bit RGBA TIFF with the given orientation tag; `associated` stores premultiplied colour.
inline Bytes encode_tiff(const std::filesystem::path& scratch, const RgbaImage& img,
                         uint16_t orientation = 1, bool associated = false) {
    TIFF* t = TIFFOpen(scratch.c_str(), "w");
    if (!t) std::abort();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, img.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, img.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    uint16_t extra = associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    Bytes row(size_t{img.width} * 4);
    for (uint32_t y = 0; y < img.height; ++y) {
        std::memcpy(row.data(), img.pixel(0, y), row.size());
        if (associated) {
            for (size_t i = 0; i < row.size(); i += 4)
                for (int c = 0; c < 3; ++c)
                    row[i + c] = uint8_t((row[i + c] * row[i + 3] + 127) / 255);
        }
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) std::abort();
    }
    TIFFClose(t);
    std::FILE* f = std::fopen(scratch.c_str(), "rb");
    Bytes b;
    for (int ch; (ch = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(ch));
    std::fclose(f);
    return b;
}

// A HEIC (HEVC) or AVIF (AV1) file of the picture, lossy at high quality; `orientation` is stored
// as the container's transform, `exif` (a TIFF structure) as the picture's Exif block.
inline Bytes encode_heif(const std::filesystem::path& scratch, const RgbaImage& img, bool av1,
                         heif_orientation orientation = heif_orientation_normal,
                         std::optional<Bytes> exif = std::nullopt) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* enc = nullptr;
    if (heif_context_get_encoder_for_format(ctx, av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                            &enc)
            .code)
        std::abort();
    heif_encoder_set_lossy_quality(enc, 95);
    heif_image* image = nullptr;
    heif_image_create(int(img.width), int(img.height), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, int(img.width), int(img.height), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x)
            std::memcpy(plane + size_t(y) * stride + x * 3, img.pixel(x, y), 3);
    heif_encoding_options* opts = heif_encoding_options_alloc();
    opts->image_orientation = orientation;
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(ctx, image, enc, opts, &handle).code) std::abort();
    heif_encoding_options_free(opts);
    if (exif && heif_context_add_exif_metadata(ctx, handle, exif->data(), int(exif->size())).code)
        std::abort();
    heif_image_handle_release(handle);
    if (heif_context_write_to_file(ctx, scratch.c_str()).code) std::abort();
    heif_image_release(image);
    heif_encoder_release(enc);
    heif_context_free(ctx);
    std::FILE* f = std::fopen(scratch.c_str(), "rb");
    Bytes b;
    for (int ch; (ch = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(ch));
    std::fclose(f);
    return b;
}

}  // namespace ivelorn::test
