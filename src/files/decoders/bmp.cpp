// The DIB reader behind BMP files, clipboard bitmaps and icon entries:
// 1. Parse the info header (core or Windows, up to version 5); refuse what it cannot be.
// 2. Locate masks, colour table and pixels; check each lies inside the data.
// 3. Check width x height x 4 against the memory limit, then unpack rows (bottom-up unless the
//    height is negative), bit fields or RLE, bounded by the data and by the picture.
#include "files/decoders/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace ivelorn {
namespace {

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

enum class DibKind { Bitmap, Icon };

struct Reader {
    std::span<const uint8_t> d;
    bool has(uint64_t at, uint64_t n) const { return at <= d.size() && n <= d.size() - at; }
    uint16_t u16(uint64_t at) const { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
    uint32_t u32(uint64_t at) const { return uint32_t{u16(at)} | uint32_t{u16(at + 2)} << 16; }
};

// One channel of a bit-field pixel: its shift, its width (at most 8 bits are kept).
struct Field {
    uint32_t shift = 0;
    uint32_t bits = 0;
    uint8_t of(uint32_t px, uint8_t absent) const {
        if (bits == 0) return absent;
        uint32_t v = (px >> shift) & ((1u << bits) - 1);
        if (bits > 8) return static_cast<uint8_t>(v >> (bits - 8));
        return static_cast<uint8_t>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
    }
};

std::optional<Field> field_of(uint32_t mask) {
    if (mask == 0) return Field{};
    const uint32_t shift = static_cast<uint32_t>(std::countr_zero(mask));
    const uint32_t bits = static_cast<uint32_t>(std::popcount(mask));
    if ((mask >> shift) != (bits == 32 ? ~0u : (1u << bits) - 1)) return std::nullopt;
    return Field{shift, std::min(bits, 31u)};
}

struct Header {
    uint32_t size = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: top row first
    uint16_t bpp = 0;
    uint32_t compression = BI_RGB;
    uint32_t colours_used = 0;
    std::array<uint32_t, 4> masks{};  // r, g, b, a
    bool has_masks = false;
    uint32_t masks_after = 0;  // bytes of masks following a 40-byte header
};

Result<Header> read_header(const Reader& r) {
    Header h;
    if (!r.has(0, 4)) return Error{"BMP header truncated", {}};
    h.size = r.u32(0);
    if (h.size == 12) {
        if (!r.has(0, 12)) return Error{"BMP header truncated", {}};
        h.width = r.u16(4);
        h.height = r.u16(6);
        h.bpp = r.u16(10);
        return h;
    }
    if (h.size != 40 && h.size != 52 && h.size != 56 && h.size != 108 && h.size != 124)
        return Error{"unsupported BMP header size", {}};
    if (!r.has(0, h.size)) return Error{"BMP header truncated", {}};
    h.width = static_cast<int32_t>(r.u32(4));
    h.height = static_cast<int32_t>(r.u32(8));
    h.bpp = r.u16(14);
    h.compression = r.u32(16);
    h.colours_used = r.u32(32);
    if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
        h.has_masks = true;
        const uint32_t n = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
        // Version 2 and later headers hold the masks; after a 40-byte one they follow it.
        const uint64_t at = 40;
        if (h.size == 40) h.masks_after = n * 4;
        if (!r.has(at, uint64_t{n} * 4)) return Error{"BMP bit masks truncated", {}};
        for (uint32_t i = 0; i < n; ++i) h.masks[i] = r.u32(at + 4 * i);
        if (h.size >= 56 && n == 3) h.masks[3] = r.u32(52);
    }
    return h;
}

struct Palette {
    std::array<std::array<uint8_t, 4>, 256> colours{};
    uint32_t count = 0;
    const uint8_t* at(uint32_t i) const {
        static constexpr uint8_t BLACK[4] = {0, 0, 0, 255};
        return i < count ? colours[i].data() : BLACK;
    }
};

void put(RgbaImage& img, uint32_t x, uint32_t y, const uint8_t* rgba) {
    std::copy(rgba, rgba + 4, img.pixel(x, y));
}

// RLE8 and RLE4: runs and literal stretches, with end-of-line, end-of-picture and delta codes.
// Rows run bottom-up; pixels never written stay transparent. Every step consumes input.
void decode_rle(const Reader& r, uint64_t at, const Palette& pal, bool four_bit, RgbaImage& img) {
    const uint32_t w = img.width, h = img.height;
    uint32_t x = 0, row = 0;  // row counted from the bottom
    const auto set = [&](uint32_t index) {
        if (x < w && row < h) put(img, x, h - 1 - row, pal.at(index));
        ++x;
    };
    while (row < h && r.has(at, 2)) {
        const uint8_t n = r.d[at], v = r.d[at + 1];
        at += 2;
        if (n > 0) {
            for (uint32_t i = 0; i < n; ++i) set(four_bit ? (i % 2 == 0 ? v >> 4 : v & 15) : v);
            continue;
        }
        if (v == 0) {
            x = 0, ++row;
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            if (!r.has(at, 2)) return;
            x += r.d[at], row += r.d[at + 1];
            at += 2;
        } else {
            const uint32_t bytes = four_bit ? (v + 1u) / 2 : v;
            if (!r.has(at, bytes)) return;
            for (uint32_t i = 0; i < v; ++i) {
                const uint8_t b = r.d[at + (four_bit ? i / 2 : i)];
                set(four_bit ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
            }
            at += bytes + (bytes & 1);
        }
    }
}

// An icon's transparency: its own alpha when a 32-bit entry has any, else the AND mask after the
// colour rows (a missing or short mask leaves the picture opaque).
void apply_and_mask(const Reader& r, uint64_t mask_at, uint16_t bpp, RgbaImage& img) {
    if (bpp == 32) {
        for (size_t i = 3; i < img.pixels.size(); i += 4) {
            if (img.pixels[i] != 0) return;
        }
        for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    }
    const uint64_t mask_stride = (uint64_t{img.width} + 31) / 32 * 4;
    if (!r.has(mask_at, mask_stride * img.height)) return;
    for (uint32_t row = 0; row < img.height; ++row) {
        const uint8_t* m = r.d.data() + mask_at + row * mask_stride;
        for (uint32_t x = 0; x < img.width; ++x) {
            if (m[x / 8] >> (7 - x % 8) & 1) img.pixel(x, img.height - 1 - row)[3] = 0;
        }
    }
}

Result<RgbaImage> read_dib(std::span<const uint8_t> data, std::optional<uint64_t> pixels_at,
                           DibKind kind, uint64_t limit) {
    const Reader r{data};
    Result<Header> hr = read_header(r);
    if (!hr) return hr.error();
    const Header& h = *hr;
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return Error{"invalid BMP dimensions", {}};
    const bool top_down = h.height < 0;
    uint64_t width = static_cast<uint64_t>(h.width);
    uint64_t height = static_cast<uint64_t>(top_down ? -h.height : h.height);
    if (kind == DibKind::Icon) height /= 2;
    if (height == 0) return Error{"invalid BMP dimensions", {}};

    const uint32_t c = h.compression;
    const uint16_t bpp = h.bpp;
    const bool bit_depth_ok =
        bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (!bit_depth_ok) return Error{"unsupported BMP bit depth", {}};
    const bool rle = c == BI_RLE8 || c == BI_RLE4;
    if ((c == BI_RLE8 && bpp != 8) || (c == BI_RLE4 && bpp != 4) ||
        (h.has_masks && bpp != 16 && bpp != 32) || (c != BI_RGB && !rle && !h.has_masks))
        return Error{"unsupported BMP compression", {}};
    if (rle && top_down) return Error{"invalid BMP dimensions", {}};
    if (Status s = check_picture_size(width, height, limit); !s) return s.error();

    // The colour table follows the header and its masks.
    Palette pal;
    const uint64_t table_at = uint64_t{h.size} + h.masks_after;
    const uint32_t entry = h.size == 12 ? 3 : 4;
    uint64_t table_entries = h.colours_used;
    if (bpp <= 8 && table_entries == 0) table_entries = 1u << bpp;
    if (table_entries > (uint64_t{1} << 16)) return Error{"BMP colour table too large", {}};
    if (bpp <= 8) {
        pal.count = static_cast<uint32_t>(std::min<uint64_t>(table_entries, 256));
        if (!r.has(table_at, uint64_t{pal.count} * entry))
            return Error{"BMP colour table truncated", {}};
        for (uint32_t i = 0; i < pal.count; ++i) {
            const uint64_t e = table_at + uint64_t{i} * entry;
            pal.colours[i] = {r.d[e + 2], r.d[e + 1], r.d[e], 255};
        }
    }
    const uint64_t start = pixels_at ? *pixels_at : table_at + table_entries * entry;

    const auto blank = [&] {
        return blank_picture(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    };
    if (rle) {
        RgbaImage img = blank();
        decode_rle(r, start, pal, c == BI_RLE4, img);
        return img;
    }
    // Uncompressed rows must all be there before the picture is allocated.
    const uint64_t stride = (width * bpp + 31) / 32 * 4;
    if (!r.has(start, stride * height)) return Error{"BMP pixel data truncated", {}};

    std::array<uint32_t, 4> masks = h.masks;
    if (!h.has_masks && bpp == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
    // Plain 32-bit bitmaps leave the fourth byte unused; icons keep their alpha in it.
    if (!h.has_masks && bpp == 32)
        masks = {0xFF0000, 0xFF00, 0xFF, kind == DibKind::Icon ? 0xFF000000u : 0u};
    std::array<Field, 4> fields{};
    for (int i = 0; i < 4; ++i) {
        std::optional<Field> f = field_of(masks[static_cast<size_t>(i)]);
        if (!f) return Error{"invalid BMP bit masks", {}};
        fields[static_cast<size_t>(i)] = *f;
    }

    RgbaImage img = blank();
    for (uint64_t row = 0; row < height; ++row) {
        const uint8_t* src = data.data() + start + row * stride;
        const uint32_t y = static_cast<uint32_t>(top_down ? row : height - 1 - row);
        uint8_t* dst = img.pixel(0, y);
        for (uint64_t x = 0; x < width; ++x, dst += 4) {
            if (bpp <= 8) {
                const uint64_t bit = x * bpp;
                const uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                std::copy(pal.at(index), pal.at(index) + 4, dst);
            } else if (bpp == 24) {
                dst[0] = src[x * 3 + 2], dst[1] = src[x * 3 + 1], dst[2] = src[x * 3];
                dst[3] = 255;
            } else {
                uint32_t px = bpp == 16 ? uint32_t{src[x * 2]} | uint32_t{src[x * 2 + 1]} << 8
                                        : Reader{{src + x * 4, 4}}.u32(0);
                dst[0] = fields[0].of(px, 0);
                dst[1] = fields[1].of(px, 0);
                dst[2] = fields[2].of(px, 0);
                dst[3] = fields[3].of(px, 255);
            }
        }
    }

    if (kind == DibKind::Icon) apply_and_mask(r, start + stride * height, bpp, img);
    return img;
}

}  // namespace

Result<DecodedPicture> decode_bmp(std::span<const uint8_t> bmp, uint64_t limit) {
    const Reader r{bmp};
    if (!r.has(0, 14)) return Error{"BMP file header truncated", {}};
    const uint64_t pixels_at = r.u32(10);
    if (pixels_at < 14) return Error{"invalid BMP pixel offset", {}};
    Result<RgbaImage> img = read_dib(bmp.subspan(14), pixels_at - 14, DibKind::Bitmap, limit);
    if (!img) return img.error();
    return DecodedPicture{std::move(*img), 1};
}

Result<RgbaImage> decode_dib(std::span<const uint8_t> dib, uint64_t limit) {
    return read_dib(dib, std::nullopt, DibKind::Bitmap, limit);
}

Result<RgbaImage> decode_icon_dib(std::span<const uint8_t> dib, uint64_t limit) {
    return read_dib(dib, std::nullopt, DibKind::Icon, limit);
}

}  // namespace ivelorn
