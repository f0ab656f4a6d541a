#include "ui/hsv_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ivelorn {
namespace {

TEST(Hsv, KnownColours) {
    const struct {
        Rgb rgb;
        Hsv hsv;
    } cases[] = {
        {{255, 0, 0}, {0.0f, 1.0f, 1.0f}},
        {{0, 255, 0}, {1.0f / 3.0f, 1.0f, 1.0f}},
        {{0, 0, 255}, {2.0f / 3.0f, 1.0f, 1.0f}},
        {{255, 0, 128}, {(6.0f - 128.0f / 255.0f) / 6.0f, 1.0f, 1.0f}},  // negative remainder
        {{255, 128, 0}, {128.0f / 255.0f / 6.0f, 1.0f, 1.0f}},
        {{128, 128, 128}, {0.0f, 0.0f, 128.0f / 255.0f}},
        {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b));
        const Hsv h = rgb_to_hsv(c.rgb, std::nullopt);
        EXPECT_NEAR(h.h, c.hsv.h, 1e-6f);
        EXPECT_NEAR(h.s, c.hsv.s, 1e-6f);
        EXPECT_NEAR(h.v, c.hsv.v, 1e-6f);
        EXPECT_EQ(hsv_to_rgb(h), c.rgb);
    }
}

TEST(Hsv, EveryColourRoundTrips) {
    for (uint32_t v = 0; v < (1u << 24); v += 4099) {
        const Rgb c{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        EXPECT_EQ(hsv_to_rgb(rgb_to_hsv(c, std::nullopt)), c) << v;
        // A kept hue never changes a colour that has none of its own.
        EXPECT_EQ(hsv_to_rgb(rgb_to_hsv(c, 0.61f)), c) << v;
    }
}

TEST(Hsv, GreyAndBlackKeepTheHueLastChosen) {
    const float blue = 2.0f / 3.0f;
    EXPECT_EQ(rgb_to_hsv({128, 128, 128}, blue).h, blue);
    EXPECT_EQ(rgb_to_hsv({0, 0, 0}, blue).h, blue);
    EXPECT_EQ(rgb_to_hsv({10, 0, 0}, blue).h, 0.0f);  // a colour with a hue keeps its own
    // Dragging the square to the left edge gives grey (white at full value); dragging right again
    // gives blues.
    Hsv h = rgb_to_hsv({0, 0, 255}, std::nullopt);
    h.s = 0.0f;
    const Rgb grey = hsv_to_rgb(h);
    EXPECT_EQ(grey, (Rgb{255, 255, 255}));
    Hsv again = rgb_to_hsv(grey, blue);
    again.s = 1.0f;
    EXPECT_EQ(hsv_to_rgb(again), (Rgb{0, 0, 255}));
}

TEST(Hsv, PointerMathsClampsToTheSquareAndTheBar) {
    EXPECT_FLOAT_EQ(hue_at(50.0f, 10.0f, 80.0f), 0.5f);
    EXPECT_EQ(hue_at(500.0f, 10.0f, 80.0f), 0.9999f);  // never a full turn back to red
    EXPECT_EQ(hue_at(90.0f, 10.0f, 80.0f), 0.9999f);
    EXPECT_EQ(hue_at(-5.0f, 10.0f, 80.0f), 0.0f);
    EXPECT_EQ(hue_at(std::numeric_limits<float>::quiet_NaN(), 10.0f, 80.0f), 0.0f);
    const Hsv in = sv_at(0.3f, 60.0f, 40.0f, 10.0f, 20.0f, 100.0f, 170.0f);
    EXPECT_EQ(in.h, 0.3f);
    EXPECT_FLOAT_EQ(in.s, 0.5f);
    EXPECT_FLOAT_EQ(in.v, 1.0f - 20.0f / 170.0f);
    const Hsv past = sv_at(0.3f, 900.0f, -50.0f, 10.0f, 20.0f, 100.0f, 170.0f);
    EXPECT_EQ(past.s, 1.0f);
    EXPECT_EQ(past.v, 1.0f);
    const Hsv below = sv_at(0.3f, -900.0f, 900.0f, 10.0f, 20.0f, 100.0f, 170.0f);
    EXPECT_EQ(below.s, 0.0f);
    EXPECT_EQ(below.v, 0.0f);
    // The bar's right end is the last shade before red, not red itself.
    EXPECT_EQ(hsv_to_rgb({0.9999f, 1.0f, 1.0f}), (Rgb{255, 0, 0}));
    EXPECT_EQ(hsv_to_rgb({11.0f / 12.0f, 1.0f, 1.0f}), (Rgb{255, 0, 128}));
}

}  // namespace
}  // namespace ivelorn
