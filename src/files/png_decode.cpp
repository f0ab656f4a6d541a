#include "files/png_decode.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

namespace {

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

Error spng_error(int code) {
    return Error{spng_strerror(code), {}};
}

// Ancillary chunks (text, ICC profiles) are skipped by us but still buffered by the decoder;
// bound what a hostile file can make it hold.
constexpr size_t CHUNK_SIZE_LIMIT = size_t{64} << 20;
constexpr size_t CHUNK_CACHE_LIMIT = size_t{128} << 20;

// Deflate turns no byte into more than 1032: a match of 258 bytes takes at least two bits.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;

// The bytes the image data of this header inflates to: each row of each pass behind its filter
// byte (one pass when not interlaced).
uint64_t filtered_bytes(const spng_ihdr& ihdr) {
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    static constexpr Pass ADAM7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static constexpr Pass WHOLE[] = {{0, 0, 1, 1}};
    const int channels = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                         : ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                         : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                                                                              : 1;
    const uint64_t bits = uint64_t(channels) * ihdr.bit_depth;
    uint64_t total = 0;
    for (const Pass& p : ihdr.interlace_method ? std::span<const Pass>(ADAM7) : WHOLE) {
        if (ihdr.width <= p.x0 || ihdr.height <= p.y0) continue;
        const uint64_t w = (ihdr.width - p.x0 + p.dx - 1) / p.dx;
        const uint64_t h = (ihdr.height - p.y0 + p.dy - 1) / p.dy;
        total += h * (1 + (w * bits + 7) / 8);
    }
    return total;
}

// The image data the file holds: the lengths of its IDAT chunks, as far as they lie in the file.
uint64_t image_data_bytes(std::span<const uint8_t> png) {
    const auto be32 = [&](size_t at) {
        return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 |
               png[at + 3];
    };
    uint64_t total = 0;
    for (size_t at = 8; png.size() >= 8 && at <= png.size() - 8;) {
        const uint64_t length = be32(at);
        const uint64_t there = std::min<uint64_t>(length, png.size() - at - 8);
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) total += there;
        if (there < length || png.size() - at - 8 - there < 4) break;
        at += 12 + size_t{length};
    }
    return total;
}

struct PngStart {
    std::unique_ptr<spng_ctx, CtxFree> ctx;
    spng_ihdr ihdr{};
};

// A decoder over the bytes with its header read, once the picture is known to fit the limit.
Result<PngStart> start_png(std::span<const uint8_t> png, uint64_t max_decoded_bytes) {
    PngStart start{std::unique_ptr<spng_ctx, CtxFree>(spng_ctx_new(0)), {}};
    spng_ctx* ctx = start.ctx.get();
    if (!ctx) return Error{"out of memory", {}};
    spng_set_chunk_limits(ctx, CHUNK_SIZE_LIMIT, CHUNK_CACHE_LIMIT);
    if (int r = spng_set_png_buffer(ctx, png.data(), png.size())) return spng_error(r);
    const spng_ihdr& ihdr = start.ihdr;
    if (int r = spng_get_ihdr(ctx, &start.ihdr)) return spng_error(r);
    if (ihdr.height != 0 && uint64_t{ihdr.width} * 4 > max_decoded_bytes / ihdr.height)
        return check_picture_size(ihdr.width, ihdr.height, max_decoded_bytes).error();
    // A file too short for its picture is refused before any of the picture's memory is taken
    // or its rows decoded: a few kilobytes may claim hundreds of megapixels.
    if (image_data_bytes(png) * DEFLATE_MAX_RATIO < filtered_bytes(ihdr)) {
        return Error{"image data too short for " + std::to_string(ihdr.width) + " × " +
                         std::to_string(ihdr.height) + " pixels",
                     {}};
    }
    return start;
}

}  // namespace

Status decode_png_rows(std::span<const uint8_t> png, uint64_t max_decoded_bytes,
                       const std::function<Status(uint32_t width, uint32_t height)>& on_header,
                       const std::function<void(uint32_t y, const uint8_t* row)>& on_row) {
    auto start = start_png(png, max_decoded_bytes);
    if (!start) return start.error();
    auto& [ctx, ihdr] = *start;
    const uint64_t row_bytes = uint64_t{ihdr.width} * 4;
    if (Status s = on_header(ihdr.width, ihdr.height); !s) return s;

    const int fmt = SPNG_FMT_RGBA8;
    const size_t row_len = static_cast<size_t>(row_bytes);
    if (ihdr.interlace_method != 0) {
        // Passes fill scattered pixels of every row, so an interlaced picture is decoded whole.
        const size_t len = row_len * ihdr.height;
        std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[len]);
        if (!buf) return Error{"Memory limit exceeded", {}};
        if (int r = spng_decode_image(ctx.get(), buf.get(), len, fmt, SPNG_DECODE_TRNS))
            return spng_error(r);
        for (uint32_t y = 0; y < ihdr.height; ++y) on_row(y, buf.get() + row_len * y);
        return {};
    }

    if (int r = spng_decode_image(ctx.get(), nullptr, 0, fmt,
                                  SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return spng_error(r);
    // Left uninitialised: a short file fails before most of a huge row is ever touched.
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[row_len]);
    if (!row) return Error{"Memory limit exceeded", {}};
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const int r = spng_decode_row(ctx.get(), row.get(), row_len);
        if (r != 0 && r != SPNG_EOI) return spng_error(r);
        on_row(y, row.get());
        if (r == SPNG_EOI) return {};
    }
    return Error{"image data incomplete", {}};
}

// Rows are appended to a reserved picture as they decode: a file whose header claims a huge picture
// but whose data ends early touches only the memory of the rows it holds.
Result<RgbaImage> decode_png(std::span<const uint8_t> png, uint64_t max_decoded_bytes) {
    auto start = start_png(png, max_decoded_bytes);
    if (!start) return start.error();
    auto& [ctx, ihdr] = *start;
    const uint64_t row_bytes = uint64_t{ihdr.width} * 4;

    const int fmt = SPNG_FMT_RGBA8;
    if (ihdr.interlace_method != 0) {
        // Passes fill scattered pixels of every row, so an interlaced picture is decoded whole.
        RgbaImage img = blank_picture(ihdr.width, ihdr.height);
        if (int r = spng_decode_image(ctx.get(), img.pixels.data(), img.pixels.size(), fmt,
                                      SPNG_DECODE_TRNS))
            return spng_error(r);
        return img;
    }
    if (int r = spng_decode_image(ctx.get(), nullptr, 0, fmt,
                                  SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        return spng_error(r);
    RgbaImage img = reserve_picture(ihdr.width, ihdr.height);
    const size_t row_len = static_cast<size_t>(row_bytes);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[row_len]);
    if (!row) return Error{"Memory limit exceeded", {}};
    for (uint32_t y = 0; y < ihdr.height; ++y) {
        const int r = spng_decode_row(ctx.get(), row.get(), row_len);
        if (r != 0 && r != SPNG_EOI) return spng_error(r);
        img.pixels.insert(img.pixels.end(), row.get(), row.get() + row_len);
        if (r == SPNG_EOI) break;
    }
    if (img.pixels.size() != row_len * ihdr.height) return Error{"image data incomplete", {}};
    return img;
}

uint64_t png_size_bound(uint32_t width, uint32_t height) {
    constexpr uint64_t ANCILLARY = uint64_t{16} << 20;
    const uint64_t raw = uint64_t{height} * (1 + uint64_t{width} * 8);
    // Stored deflate blocks cost 5 bytes per 65535, IDAT chunks 12 bytes per chunk: a 512th covers
    // chunks as small as 8 KiB.
    return raw + raw / 512 + ANCILLARY;
}

Status check_png_chunks(std::span<const uint8_t> prefix) {
    constexpr uint32_t MAX_CHUNK = 0x7fffffff;
    const auto be32 = [&](size_t at) {
        return uint32_t{prefix[at]} << 24 | uint32_t{prefix[at + 1]} << 16 |
               uint32_t{prefix[at + 2]} << 8 | uint32_t{prefix[at + 3]};
    };
    const auto letter = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    size_t at = 8;
    while (at + 8 <= prefix.size()) {
        const uint32_t length = be32(at);
        if (length > MAX_CHUNK) return Error{"chunk too long", {}};
        if (!std::all_of(prefix.begin() + long(at) + 4, prefix.begin() + long(at) + 8, letter))
            return Error{"bad chunk name", {}};
        if (prefix.size() - at - 8 < uint64_t{length} + 4) break;  // cut off by the prefix
        // Only critical chunks (an upper-case first letter): a damaged ancillary one is skipped by
        // the decoder.
        const bool critical = (prefix[at + 4] & 0x20) == 0;
        const uint32_t crc = static_cast<uint32_t>(::crc32(0, prefix.data() + at + 4, length + 4));
        if (critical && crc != be32(at + 8 + length)) return Error{"bad chunk CRC", {}};
        at += 12 + size_t{length};
    }
    return {};
}

}  // namespace ivelorn
