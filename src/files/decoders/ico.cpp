/*
 * Picks one picture out of an icon directory and decodes it. The 16-byte entries are ranked by
 * area and then by bit depth, and the winner's bytes are cut out and go to the PNG or the icon DIB
 * decoder, depending on their first eight bytes. If the chosen picture fails to decode, its error
 * is returned and no other entry is tried.
 */
#include "files/decoders/ico.h"

#include <algorithm>

#include "files/decoders/bmp.h"
#include "files/png_decode.h"

namespace ivelorn {
namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

struct Entry {
    uint32_t width = 0, height = 0, bpp = 0;
    uint32_t size = 0, offset = 0;
};

uint32_t u16_at(std::span<const uint8_t> d, size_t at) {
    return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8;
}
uint32_t u32_at(std::span<const uint8_t> d, size_t at) {
    return u16_at(d, at) | u16_at(d, at + 2) << 16;
}

}  // namespace

Result<DecodedPicture> decode_ico(std::span<const uint8_t> ico, uint64_t limit) {
    if (ico.size() < 6) return Error{"ICO header truncated", {}};
    const uint32_t count = u16_at(ico, 4);
    if (count == 0) return Error{"ICO has no pictures", {}};
    // Covers every fixed-offset read in the loop: 2 entries need 38 bytes, and the second one's
    // offset field ends at 6 + 16 + 16 = 38.
    if (ico.size() < 6 + size_t{count} * 16) return Error{"ICO directory truncated", {}};
    // The largest entry by area, then by bit depth; the first of equals.
    Entry best;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 6 + size_t{i} * 16;
        Entry e{ico[at] ? ico[at] : 256u, ico[at + 1] ? ico[at + 1] : 256u, u16_at(ico, at + 6),
                u32_at(ico, at + 8), u32_at(ico, at + 12)};
        const auto key = [](const Entry& x) {
            return std::pair{uint64_t{x.width} * x.height, x.bpp};
        };
        if (i == 0 || key(e) > key(best)) best = e;
    }
    // The offset is tested first so that the subtraction cannot wrap.
    if (best.offset > ico.size() || best.size > ico.size() - best.offset)
        return Error{"ICO picture out of bounds", {}};
    const auto data = ico.subspan(best.offset, best.size);
    Result<RgbaImage> img =
        data.size() >= 8 && std::equal(PNG_SIGNATURE, PNG_SIGNATURE + 8, data.begin())
            ? decode_png(data, limit)
            : decode_icon_dib(data, limit);
    if (!img) return img.error();
    return DecodedPicture{std::move(*img), 1};
}

}  // namespace ivelorn
