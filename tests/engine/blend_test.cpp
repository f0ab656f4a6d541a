/*
 * Checks blending at two levels: blend_channel on single float values for each formula, and
 * blend_tile on premultiplied RGBA bytes, where opacity, alpha and the clip flag also count. Fixed
 * pixels pin down exact results, and seeded random pixels check a rule that must hold in every
 * mode.
 */
#include "engine/blend.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace ivelorn {
namespace {

// b is the backdrop value and s the source value, both from 0 to 1. The order matters, since modes
// such as ColorDodge and HardLight are not symmetric.
struct ChannelCase {
    BlendMode mode;
    float b, s, want;
};

TEST(BlendChannel, FormulasAtChosenValues) {
    using B = BlendMode;
    // ColorDodge expects b / (1 - s): 0.25 / 0.5 = 0.5, while 0.75 / 0.5 = 1.5 is cut to 1.
    // ColorBurn expects 1 - (1 - b) / s: 1 - 0.25 / 0.5 = 0.5. The rows with s at 1 or 0 cover the
    // points where those divisors vanish.
    const ChannelCase cases[] = {
        {B::Multiply, 0.5f, 0.5f, 0.25f},     {B::Screen, 0.5f, 0.5f, 0.75f},
        {B::Overlay, 0.25f, 0.5f, 0.25f},  // b <= 0.5: 2bs
        {B::Overlay, 0.75f, 0.5f, 0.75f},  // s + (2b - 1) - (2b - 1)s
        {B::Darken, 0.3f, 0.7f, 0.3f},        {B::Lighten, 0.3f, 0.7f, 0.7f},
        {B::ColorDodge, 0.0f, 1.0f, 0.0f},  // a black backdrop stays black even under white
        {B::ColorDodge, 0.5f, 1.0f, 1.0f},    {B::ColorDodge, 0.25f, 0.5f, 0.5f},
        {B::ColorDodge, 0.75f, 0.5f, 1.0f},  // capped
        {B::ColorBurn, 1.0f, 0.0f, 1.0f},     {B::ColorBurn, 0.5f, 0.0f, 0.0f},
        {B::ColorBurn, 0.75f, 0.5f, 0.5f},    {B::HardLight, 0.5f, 0.25f, 0.25f},
        {B::HardLight, 0.5f, 0.75f, 0.75f},   {B::SoftLight, 0.5f, 0.5f, 0.5f},
        {B::SoftLight, 0.25f, 0.0f, 0.0625f},  // b - b(1 - b)
        {B::SoftLight, 0.25f, 1.0f, 0.5f},     // D(0.25) = 0.5
        {B::SoftLight, 0.64f, 1.0f, 0.8f},     // D = sqrt(b)
        {B::Difference, 0.2f, 0.7f, 0.5f},    {B::Exclusion, 0.5f, 0.5f, 0.5f},
        {B::Add, 0.6f, 0.6f, 1.0f},           {B::Add, 0.25f, 0.5f, 0.75f},
    };
    for (const ChannelCase& c : cases) {
        EXPECT_NEAR(blend_channel(c.mode, c.b, c.s), c.want, 1e-6f)
            << "mode " << int(c.mode) << " b " << c.b << " s " << c.s;
    }
}

// blend_tile writes into its first argument, so d is taken by value and returned; the caller's
// pixel stays as it was.
std::array<uint8_t, 4> blend_one(std::array<uint8_t, 4> d, std::array<uint8_t, 4> s, float opacity,
                                 BlendMode mode, bool clip) {
    blend_tile(d, s, opacity, mode, clip);
    return d;
}

// The half opacity case also fixes the rounding: 255 * 0.5 = 127.5 must come out as 128, in alpha
// as well as in colour.
TEST(BlendTile, NormalAndMultiplyPixels) {
    using P = std::array<uint8_t, 4>;
    // Opaque white at half opacity over transparent: premultiplied half white.
    EXPECT_EQ(blend_one({0, 0, 0, 0}, {255, 255, 255, 255}, 0.5f, BlendMode::Normal, false),
              (P{128, 128, 128, 128}));
    // 50 % grey multiplied onto opaque white gives 50 % grey.
    EXPECT_EQ(
        blend_one({255, 255, 255, 255}, {128, 128, 128, 255}, 1.0f, BlendMode::Multiply, false),
        (P{128, 128, 128, 255}));
    // A transparent source pixel leaves the destination alone, whatever the mode.
    EXPECT_EQ(blend_one({10, 20, 30, 40}, {0, 0, 0, 0}, 1.0f, BlendMode::Screen, false),
              (P{10, 20, 30, 40}));
    // Opacity 0 draws nothing.
    EXPECT_EQ(blend_one({10, 20, 30, 40}, {255, 0, 0, 255}, 0.0f, BlendMode::Normal, false),
              (P{10, 20, 30, 40}));
}

TEST(BlendTile, ClipKeepsDestinationAlphaInEveryMode) {
    std::mt19937 rng(7);
    std::vector<uint8_t> dst(4096 * 4), src(4096 * 4);
    auto fill = [&](std::vector<uint8_t>& px) {
        for (size_t i = 0; i < px.size(); i += 4) {
            const uint8_t a = (i / 4) % 5 == 0 ? 0 : static_cast<uint8_t>(rng() & 255);
            // Colour is drawn from 0 to a, which keeps the pixel validly premultiplied. The + 1u
            // also avoids a modulo by zero when a is 0, and then gives colour 0.
            for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>(rng() % (a + 1u));
            px[i + 3] = a;
        }
    };
    // The cast relies on the modes being numbered from 0 without gaps. The generator is not
    // reseeded, so each mode gets different pixels, yet the same ones on every run.
    for (int mode = 0; mode < BLEND_MODE_COUNT; ++mode) {
        fill(dst);
        fill(src);
        // Blending a copy keeps the old alpha in dst to compare with.
        std::vector<uint8_t> out = dst;
        blend_tile(out, src, 0.8f, static_cast<BlendMode>(mode), true);
        for (size_t i = 0; i < dst.size(); i += 4) {
            ASSERT_EQ(out[i + 3], dst[i + 3]) << "mode " << mode << " pixel " << i / 4;
            if (dst[i + 3] == 0) {
                ASSERT_EQ(out[i] | out[i + 1] | out[i + 2], 0) << "mode " << mode;
            }
        }
    }
}

// The destination holds two pixels and the source one, so the second pixel must stay zero.
TEST(BlendTile, StopsAtTheShorterBuffer) {
    std::vector<uint8_t> dst(8, 0);
    const std::vector<uint8_t> src(4, 255);
    blend_tile(dst, src, 1.0f, BlendMode::Normal, false);
    EXPECT_EQ(dst, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace ivelorn
