#include "files/neuquant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace ivelorn {
namespace {

int distance(Rgb a, int r, int g, int b) {
    return std::abs(a.r - r) + std::abs(a.g - g) + std::abs(a.b - b);
}

// Pixels around four colours: the palette learns all four, and every lookup is the nearest entry.
TEST(NeuQuant, LearnsClustersAndFindsTheNearestEntry) {
    const int centres[4][3] = {{250, 10, 10}, {10, 240, 20}, {30, 30, 220}, {128, 128, 128}};
    std::mt19937 rng(5);
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 40000; ++i) {
        const int* c = centres[rng() % 4];
        for (int k = 0; k < 3; ++k)
            rgba.push_back(uint8_t(std::clamp(c[k] + int(rng() % 9) - 4, 0, 255)));
        rgba.push_back(i % 7 == 0 ? 0 : 255);
    }
    // Transparent pixels are not learnt from: this colour must not pull an entry towards it.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] == 0) rgba[i] = 0, rgba[i + 1] = 255, rgba[i + 2] = 255;
    }
    for (int colours : {256, 255, 16}) {
        const NeuQuant nq = neuquant_learn(rgba.data(), rgba.size() / 4, colours, 10);
        ASSERT_EQ(nq.palette.size(), size_t(colours));
        for (const auto& c : centres) {
            const Rgb e =
                nq.palette[neuquant_index(nq, uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]))];
            EXPECT_LE(distance(e, c[0], c[1], c[2]), 12) << colours;
        }
        for (int i = 0; i < 2000; ++i) {
            const int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
            const Rgb found = nq.palette[neuquant_index(nq, uint8_t(r), uint8_t(g), uint8_t(b))];
            int best = INT32_MAX;
            for (Rgb p : nq.palette) best = std::min(best, distance(p, r, g, b));
            EXPECT_EQ(distance(found, r, g, b), best);
        }
    }
    // Nothing to learn from: still a palette of the asked size.
    EXPECT_EQ(neuquant_learn(rgba.data(), 0, 256, 10).palette.size(), 256u);
}

}  // namespace
}  // namespace ivelorn
