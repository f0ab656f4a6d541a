/*
 * Reads width and height straight from fixed header positions, without decoding.
 * declared_picture_size picks the reader for the given format; each wraps the head in Bytes,
 * checks that the fields are there and returns none if they are not. Only JPEG needs a walk, from
 * segment to segment, as its frame header has no fixed place.
 */
#include "files/decoders/declared_size.h"

#include <algorithm>
#include <cstdlib>

namespace ivelorn {
namespace {

struct Bytes {
    std::span<const uint8_t> b;
    // Compares n with what remains instead of adding it to `at`, so a huge value cannot wrap
    // around. The readers below do no check of their own: call this first for the full range.
    bool has(size_t at, size_t n) const { return at <= b.size() && n <= b.size() - at; }
    uint32_t le16(size_t at) const { return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8; }
    uint32_t le24(size_t at) const { return le16(at) | uint32_t{b[at + 2]} << 16; }
    uint32_t le32(size_t at) const { return le16(at) | le16(at + 2) << 16; }
    uint32_t be16(size_t at) const { return uint32_t{b[at]} << 8 | b[at + 1]; }
    uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
};

std::optional<DeclaredSize> gif_size(Bytes h) {
    if (!h.has(6, 4)) return std::nullopt;
    return DeclaredSize{h.le16(6), h.le16(8)};
}

// The info header after the 14-byte file header: core (12 bytes, unsigned 16-bit sides) or a
// Windows header (signed 32-bit sides, a negative height meaning top row first).
std::optional<DeclaredSize> bmp_size(Bytes h) {
    if (!h.has(14, 4)) return std::nullopt;
    const uint32_t size = h.le32(14);
    if (size == 12 && h.has(18, 4)) return DeclaredSize{h.le16(18), h.le16(20)};
    // Also catches a core header cut short before its sides. Eight bytes from 18 cover both 32-bit
    // sides.
    if (size < 40 || !h.has(18, 8)) return std::nullopt;
    const auto w = static_cast<int32_t>(h.le32(18));
    const auto ht = static_cast<int32_t>(h.le32(22));
    // INT32_MIN must be gone before std::abs, as its positive counterpart does not fit in 32 bits.
    if (w <= 0 || ht == 0 || ht == INT32_MIN) return std::nullopt;  // the decoder's own refusal
    return DeclaredSize{static_cast<uint32_t>(w), static_cast<uint32_t>(std::abs(ht))};
}

// The first chunk of a WebP file: the extended header's canvas, or a lossless or lossy frame.
std::optional<DeclaredSize> webp_size(Bytes h) {
    // Thirty bytes cover the furthest read of each branch below, so none checks again.
    if (!h.has(12, 18)) return std::nullopt;
    const auto chunk = h.b.subspan(12, 4);
    const auto is = [&](const char* id) { return std::equal(chunk.begin(), chunk.end(), id); };
    // Sides are stored less one, in 24 bits: 7F 07 00 is 1919, hence 1920 pixels.
    if (is("VP8X")) return DeclaredSize{h.le24(24) + 1, h.le24(27) + 1};
    if (is("VP8L") && h.b[20] == 0x2f) {
        // Two 14-bit sides, each less one, packed from the lowest bit: width first, then height.
        const uint32_t bits = h.le32(21);
        return DeclaredSize{(bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1};
    }
    // Here the sides are stored as they are; the mask drops the top two bits of each field, which
    // hold a scaling hint.
    if (is("VP8 ") && h.b[23] == 0x9d && h.b[24] == 0x01 && h.b[25] == 0x2a)
        return DeclaredSize{h.le16(26) & 0x3fff, h.le16(28) & 0x3fff};
    return std::nullopt;
}

// The frame header (SOF0 to SOF15 but DHT, JPG and DAC) among the segments before the first scan.
std::optional<DeclaredSize> jpeg_size(Bytes h) {
    // Skips the two-byte start marker.
    size_t at = 2;
    while (h.has(at, 4) && h.b[at] == 0xFF) {
        const uint8_t marker = h.b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // Scan data or the end of the image comes next, so no frame header can follow in the
        // segments.
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!h.has(at + 5, 4)) return std::nullopt;
            // Height is stored before width, after the marker, the length and one byte of sample
            // precision.
            return DeclaredSize{h.be16(at + 7), h.be16(at + 5)};
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // leads to 20. Even a length of 0 advances by 2, so the loop ends.
        at += 2 + h.be16(at + 2);
    }
    return std::nullopt;
}

}  // namespace

std::optional<DeclaredSize> png_declared_size(std::span<const uint8_t> head) {
    static constexpr uint8_t START[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                          0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    const Bytes h{head};
    // The length check comes first: it keeps the comparison and both reads within the head.
    if (!h.has(0, 24) || !std::equal(START, START + 16, head.begin())) return std::nullopt;
    return DeclaredSize{h.be32(16), h.be32(20)};
}

std::optional<DeclaredSize> declared_picture_size(PictureFormat format,
                                                  std::span<const uint8_t> head) {
    switch (format) {
        case PictureFormat::Png:
            return png_declared_size(head);
        case PictureFormat::Gif:
            return gif_size({head});
        case PictureFormat::Bmp:
            return bmp_size({head});
        case PictureFormat::WebP:
            return webp_size({head});
        case PictureFormat::Jpeg:
            return jpeg_size({head});
        default:
            return std::nullopt;
    }
}

}  // namespace ivelorn
