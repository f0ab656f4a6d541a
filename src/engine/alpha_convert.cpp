#include "engine/alpha_convert.h"

#include <array>
#include <bit>
#include <cstring>

#include "engine/numeric.h"

namespace ivelorn {
namespace {

// unpremultiply(c, a) at [a * 256 + c].
const std::array<uint8_t, 256 * 256>& unpremultiply_table() {
    static const auto table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t c = 0; c < 256; ++c) {
                t[a * 256 + c] = unpremultiply(static_cast<uint8_t>(c), static_cast<uint8_t>(a));
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

void premultiply_pixels(uint8_t* px, size_t count) {
    for (size_t i = 0; i < count; ++i, px += 4) {
        const uint8_t a = px[3];
        for (int c = 0; c < 3; ++c) px[c] = premultiply(px[c], a);
    }
}

void unpremultiply_pixels(uint8_t* px, size_t count) {
    const uint8_t* t = unpremultiply_table().data();
    // Opaque pixels stay as they are ((c * 255 + 127) / 255 = c), and a flattened picture over
    // paper is opaque everywhere: four pixels are checked at once and skipped.
    constexpr uint64_t ALPHAS =
        std::bit_cast<uint64_t>(std::array<uint8_t, 8>{0, 0, 0, 255, 0, 0, 0, 255});
    for (; count >= 4; count -= 4, px += 16) {
        uint64_t w[2];
        std::memcpy(w, px, sizeof w);
        if ((w[0] & w[1] & ALPHAS) == ALPHAS) continue;
        for (int i = 0; i < 4; ++i) {
            uint8_t* p = px + 4 * i;
            const uint8_t* row = t + size_t{p[3]} * 256;
            for (int c = 0; c < 3; ++c) p[c] = row[p[c]];
        }
    }
    for (size_t i = 0; i < count; ++i, px += 4) {
        const uint8_t* row = t + size_t{px[3]} * 256;
        for (int c = 0; c < 3; ++c) px[c] = row[px[c]];
        // Alpha 0 gives four zero bytes; the table row of alpha 0 already zeroes the colour.
    }
}

void unpremultiply_capped_pixels(uint8_t* px, size_t count) {
    const uint8_t* t = unpremultiply_table().data();
    for (size_t i = 0; i < count; ++i, px += 4) {
        const uint8_t a = px[3];
        const uint8_t* row = t + size_t{a} * 256;
        for (int c = 0; c < 3; ++c) px[c] = row[px[c] < a ? px[c] : a];
    }
}

}  // namespace ivelorn
