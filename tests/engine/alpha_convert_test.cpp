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

}  // namespace
}  // namespace ivelorn
