#include "engine/alpha_convert.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/numeric.h"

namespace ivelorn {
namespace {

// Runs that skip opaque groups of pixels must give what unpremultiply gives pixel by pixel:
// opaque groups, groups with one translucent or empty pixel, colour above alpha, and counts
// that leave a partial group at the end.
TEST(UnpremultiplyPixels, MatchesThePerPixelRule) {
    std::mt19937 rng(3);
    for (size_t count : {0u, 1u, 3u, 4u, 5u, 8u, 63u, 256u}) {
        std::vector<uint8_t> px(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t r = rng();
            const uint8_t a = r % 5 == 0 ? static_cast<uint8_t>(r >> 8) : (r % 7 == 0 ? 0 : 255);
            for (int c = 0; c < 3; ++c) px[i * 4 + c] = static_cast<uint8_t>(rng());
            px[i * 4 + 3] = a;
        }
        std::vector<uint8_t> want = px;
        for (size_t i = 0; i < count; ++i) {
            for (int c = 0; c < 3; ++c)
                want[i * 4 + c] = unpremultiply(px[i * 4 + c], px[i * 4 + 3]);
        }
        unpremultiply_pixels(px.data(), count);
        EXPECT_EQ(px, want) << count << " pixels";
    }
}

// Decoders hand premultiplied rows whose colour may exceed alpha to the same run: over every
// (colour, alpha) pair the capped rule and the plain one agree (both give 255 above alpha), and
// the run gives that value for each pair, whichever groups of four the pairs fall in.
TEST(UnpremultiplyPixels, EveryPairMatchesTheCappedRule) {
    std::vector<uint8_t> px(256 * 256 * 4);
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t c = 0; c < 256; ++c) {
            ASSERT_EQ(unpremultiply_capped(uint8_t(c), uint8_t(a)),
                      unpremultiply(uint8_t(c), uint8_t(a)))
                << "c " << c << " a " << a;
            uint8_t* p = px.data() + (a * 256 + c) * 4;
            p[0] = uint8_t(c);
            p[1] = uint8_t(255 - c);
            p[2] = uint8_t(c ^ 0x5a);
            p[3] = uint8_t(a);
        }
    }
    std::vector<uint8_t> want = px;
    for (size_t i = 0; i < want.size(); i += 4) {
        for (int c = 0; c < 3; ++c) want[i + c] = unpremultiply_capped(want[i + c], want[i + 3]);
    }
    unpremultiply_pixels(px.data(), px.size() / 4);
    EXPECT_EQ(px, want);
}

}  // namespace
}  // namespace ivelorn
