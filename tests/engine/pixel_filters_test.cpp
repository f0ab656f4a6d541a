/*
 * Checks filters that edit rows of premultiplied RGBA bytes in place: colour adjustment,
 * sharpening and noise. Small buffers are built by hand, passed through a filter and compared with
 * exact bytes or with a rule the result must keep. The rules are that no colour channel exceeds
 * its alpha, that alpha is unchanged, and that noise depends on where a pixel lies on the canvas.
 */
#include "engine/pixel_filters.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace ivelorn {
namespace {

using Px = std::array<uint8_t, 4>;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The defaults ask for no change, so each case names only the settings it tests.
struct Hsb {
    float hue = 0, sat = 0, bright = 0, contrast = 0, warmth = 0;
    bool invert = false;
};

Px hsb(Px p, Hsb a) {
    std::vector<uint8_t> v(p.begin(), p.end());
    hsb_adjust_rows(v, a.hue, a.sat, a.bright, a.contrast, a.warmth, a.invert);
    return {v[0], v[1], v[2], v[3]};
}

TEST(HsbAdjust, Table) {
    struct Case {
        Px in;
        Hsb params;
        Px out;
    };
    // In the half transparent case, 64 at alpha 128 is 128 straight, 127 inverted and 64
    // premultiplied again. Inverting the stored bytes directly would turn 0 into 255, above the
    // alpha of 128.
    const Case cases[] = {
        {{10, 20, 30, 255}, {.invert = true}, {245, 235, 225, 255}},
        // Half transparent: the straight colour is inverted and premultiplied again.
        {{0, 64, 128, 128}, {.invert = true}, {128, 64, 0, 128}},
        {{255, 0, 0, 255}, {.hue = 180}, {0, 255, 255, 255}},
        {{255, 0, 0, 255}, {.hue = 360}, {255, 0, 0, 255}},
        {{200, 100, 50, 255}, {.contrast = -1}, {128, 128, 128, 255}},
        {{200, 100, 50, 255}, {.sat = -1}, {200, 200, 200, 255}},
        {{255, 255, 255, 255}, {.bright = 1}, {255, 255, 255, 255}},
        {{0, 0, 0, 255}, {.bright = 1}, {128, 128, 128, 255}},
        {{100, 100, 100, 255}, {.warmth = 1}, {131, 100, 69, 255}},
        // Untouched: a transparent pixel, whatever is asked.
        {{0, 0, 0, 0}, {.hue = 90, .bright = 1, .invert = true}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hsb(c.in, c.params), c.out) << int(c.in[0]) << "," << int(c.in[1]);
    }
}

TEST(HsbAdjust, SaturationRaisesByTheRemainingRange) {
    // S = 0.25 at saturation +1 becomes 0.25 + 0.5 x 0.75 = 0.625; here S = 64 / 255 gives
    // 0.6262, so the other channels fall from 191 to 255 x 0.3738 = 95.3.
    EXPECT_EQ(hsb({255, 191, 191, 255}, {.sat = 1}), (Px{255, 95, 95, 255}));
}

// No exact colour is expected for NaN settings, only unchanged alpha and channels no larger than
// it.
TEST(HsbAdjust, NotANumberStaysPremultiplied) {
    for (Hsb p : {Hsb{.hue = NaN}, Hsb{.sat = NaN}, Hsb{.bright = NaN}, Hsb{.contrast = NaN},
                  Hsb{.warmth = NaN}, Hsb{NaN, NaN, NaN, NaN, NaN, true}}) {
        const Px out = hsb({90, 60, 30, 120}, p);
        EXPECT_EQ(out[3], 120);
        for (int c = 0; c < 3; ++c) EXPECT_LE(out[c], 120);
    }
}

TEST(Sharpen, MovesAwayFromTheBlurWithinAlpha) {
    std::vector<uint8_t> f = {100, 100, 100, 200, 100, 190, 10, 200, 0, 0, 0, 0};
    const std::vector<uint8_t> bl = {100, 100, 100, 200, 90, 150, 20, 200, 50, 50, 50, 0};
    sharpen_rows(f, bl, 1.0f);
    // Each channel becomes f + (f - bl), held between 0 and alpha: 100 + 10 = 110, 190 + 40 = 230
    // is cut to 200, and 10 - 10 = 0.
    EXPECT_EQ(f, (std::vector<uint8_t>{100, 100, 100, 200, 110, 200, 0, 200, 0, 0, 0, 0}));
    std::vector<uint8_t> g = {100, 50, 25, 200};
    sharpen_rows(g, std::vector<uint8_t>{0, 0, 0, 200}, NaN);
    EXPECT_EQ(g[3], 200);
}

std::vector<uint8_t> grey(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v(size_t{w} * h * 4);
    for (size_t i = 0; i < v.size(); i += 4) v[i] = v[i + 1] = v[i + 2] = 128, v[i + 3] = 255;
    return v;
}

TEST(Noise, DependsOnTheCanvasPositionOnly) {
    // A buffer from canvas (0, 0) and one from (256, 0) agree on every pixel they share.
    std::vector<uint8_t> whole = grey(512, 3), right = grey(256, 3);
    noise_rows(whole, 512, 0, 0, false, 0.8f);
    noise_rows(right, 256, 256, 0, false, 0.8f);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(right[(y * 256 + x) * 4 + c], whole[(y * 512 + 256 + x) * 4 + c]);
    // Without this, a filter that did nothing would pass the comparison above.
    EXPECT_NE(whole, grey(512, 3));
}

TEST(Noise, MonochromeMovesAllChannelsAlike) {
    std::vector<uint8_t> v = grey(64, 64);
    // The negative x origin covers pixels left of the canvas edge.
    noise_rows(v, 64, -100, 7, true, 0.5f);
    bool changed = false;
    for (size_t i = 0; i < v.size(); i += 4) {
        ASSERT_EQ(v[i], v[i + 1]);
        ASSERT_EQ(v[i], v[i + 2]);
        ASSERT_EQ(v[i + 3], 255);
        changed |= v[i] != 128;
    }
    // Untouched grey also has equal channels, so at least one pixel must have moved.
    EXPECT_TRUE(changed);
    std::vector<uint8_t> clear(16, 0);
    noise_rows(clear, 2, 0, 0, false, 1.0f);
    EXPECT_EQ(clear, std::vector<uint8_t>(16, 0));
}

}  // namespace
}  // namespace ivelorn
