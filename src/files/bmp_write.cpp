/*
 * Builds a complete BMP in memory in one pass. The size checks come first, so a refused picture
 * costs no allocation; then the header fields go to fixed offsets in a zeroed buffer, and the rows
 * are copied upside down with red and blue swapped.
 */
#include "files/bmp_write.h"

#include <limits>

namespace ivelorn {
namespace {

constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t LCS_SRGB = 0x73524742;  // "sRGB"
constexpr uint32_t LCS_GM_IMAGES = 4;
constexpr uint32_t PIXELS_PER_METRE = 2835;  // 72 dpi

// Low byte first, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

Result<std::vector<uint8_t>> encode_bmp_v5(const RgbaImage& image) {
    const uint64_t w = image.width, h = image.height;
    if (w == 0 || h == 0 || image.pixels.size() != w * h * 4) {
        return Error{"the picture's size does not match its pixels", {}};
    }
    const uint64_t pixel_bytes = w * h * 4;
    const uint64_t offset = BMP_FILE_HEADER_SIZE + BMP_V5_HEADER_SIZE;
    // The header holds width and height as signed 32-bit numbers and the file size as an unsigned
    // one. A 32768 x 32768 picture needs 4294967296 pixel bytes, already one past the limit.
    if (w > uint64_t(std::numeric_limits<int32_t>::max()) ||
        h > uint64_t(std::numeric_limits<int32_t>::max()) ||
        offset + pixel_bytes > std::numeric_limits<uint32_t>::max()) {
        return Error{"the picture is too large for a BMP", {}};
    }
    // The zero fill matters: header fields not set below stay 0.
    std::vector<uint8_t> out(size_t(offset + pixel_bytes), 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, uint32_t(offset + pixel_bytes));
    put32(out, 10, uint32_t(offset));

    const size_t v5 = BMP_FILE_HEADER_SIZE;
    put32(out, v5 + 0, BMP_V5_HEADER_SIZE);
    put32(out, v5 + 4, uint32_t(w));
    put32(out, v5 + 8, uint32_t(h));  // positive: the bottom row first
    put16(out, v5 + 12, 1);           // planes
    put16(out, v5 + 14, 32);          // bits per pixel
    put32(out, v5 + 16, BI_BITFIELDS);
    put32(out, v5 + 20, uint32_t(pixel_bytes));
    put32(out, v5 + 24, PIXELS_PER_METRE);
    put32(out, v5 + 28, PIXELS_PER_METRE);
    // The masks apply to each pixel read as a little-endian word, so blue's 0x000000FF is the
    // first byte in memory. The copy loop's byte order must agree with them.
    put32(out, v5 + 40, 0x00FF0000);  // red
    put32(out, v5 + 44, 0x0000FF00);  // green
    put32(out, v5 + 48, 0x000000FF);  // blue
    put32(out, v5 + 52, 0xFF000000);  // alpha
    put32(out, v5 + 56, LCS_SRGB);
    put32(out, v5 + 108, LCS_GM_IMAGES);

    uint8_t* dst = out.data() + offset;
    for (uint64_t row = 0; row < h; ++row) {
        // With h = 3, output row 0 reads source row 2. Four-byte pixels keep each row a multiple
        // of four bytes, so no padding is needed.
        const uint8_t* src = image.pixels.data() + (h - 1 - row) * w * 4;
        for (uint64_t x = 0; x < w; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
        }
    }
    return out;
}

}  // namespace ivelorn
