/*
 * Finds one directory entry in a TIFF structure: the first two bytes choose the byte order for
 * later reads, and the offset at byte 4 leads to the entries.
 */
#include "files/decoders/exif.h"

#include <algorithm>

namespace ivelorn {
namespace {

constexpr uint16_t ORIENTATION_TAG = 0x0112;
constexpr uint16_t TYPE_SHORT = 3;
constexpr uint8_t EXIF_PREFIX[6] = {'E', 'x', 'i', 'f', 0, 0};

struct TiffBytes {
    std::span<const uint8_t> data;
    bool big_endian;

    // Subtracting after the first test keeps a huge `n` from wrapping: with 20 bytes, has(18, 2)
    // holds and has(19, 2) doesn't.
    bool has(uint64_t at, uint64_t n) const { return at <= data.size() && n <= data.size() - at; }
    // Unchecked, like u32: callers test the range first.
    uint16_t u16(uint64_t at) const {
        return big_endian ? static_cast<uint16_t>(data[at] << 8 | data[at + 1])
                          : static_cast<uint16_t>(data[at + 1] << 8 | data[at]);
    }
    uint32_t u32(uint64_t at) const {
        return big_endian ? uint32_t{u16(at)} << 16 | u16(at + 2)
                          : uint32_t{u16(at + 2)} << 16 | u16(at);
    }
};

}  // namespace

uint16_t exif_orientation(std::span<const uint8_t> exif) {
    if (exif.size() >= 6 && std::equal(EXIF_PREFIX, EXIF_PREFIX + 6, exif.begin()))
        exif = exif.subspan(6);
    // Covers the fixed reads up to u32(4).
    if (exif.size() < 8) return 1;
    TiffBytes t{exif, false};
    if (exif[0] == 'M' && exif[1] == 'M') {
        t.big_endian = true;
    } else if (exif[0] != 'I' || exif[1] != 'I') {
        return 1;
    }
    if (t.u16(2) != 42) return 1;
    // Only the first directory: the orientation of the main picture lives there.
    const uint64_t ifd = t.u32(4);
    if (!t.has(ifd, 2)) return 1;
    const uint16_t count = t.u16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        // 64-bit, as an `ifd` near 4 GiB would wrap in 32 bits.
        const uint64_t entry = ifd + 2 + uint64_t{i} * 12;
        if (!t.has(entry, 12)) return 1;
        if (t.u16(entry) != ORIENTATION_TAG) continue;
        if (t.u16(entry + 2) != TYPE_SHORT || t.u32(entry + 4) < 1) return 1;
        // Two bytes only: big-endian 00 06 00 00 gives 6 here, but 0x60000 through u32.
        const uint16_t v = t.u16(entry + 8);
        return v >= 1 && v <= 8 ? v : 1;
    }
    return 1;
}

}  // namespace ivelorn
