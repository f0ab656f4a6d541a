/*
 * Drives retouch strokes over small layers and checks which pixels change, then checks how colours
 * are sampled from a region snapshot. A stroke is made from a mode, size, strength and canvas
 * size, and is then fed points through retouch_stroke_to. Its last point is where the next step is
 * measured from, and its touched set tells whether a dab wrote anything. A selection is put on the
 * stroke before its first point. Where a dab without pointer movement is needed, retouch_dab is
 * called directly, after a stroke point has set last.
 */
#include "engine/retouch.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/brush.h"
#include "paint_test_util.h"

namespace ivelorn {
namespace {

using test::paint;
using test::Px;
using Rgba = std::array<float, 4>;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Reads one pixel in canvas coordinates. A missing tile reads as transparent, so callers need not
// know which tiles exist.
Px pixel(const Layer& l, int32_t x, int32_t y) {
    const Tile* t = tile_get(l.tiles, tile_key_of(x, y));
    if (!t) return {0, 0, 0, 0};
    const uint8_t* p = &t->px[tile_index(x, y) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Vertical stripes 4 px wide, black and white, over 120 x 80: every mode has something to move.
Layer stripes() {
    Layer l = layer_new(1, "a");
    for (int x = 0; x < 120; x += 8) paint(l, x, 0, x + 4, 80, {255, 255, 255, 255});
    for (int x = 4; x < 120; x += 8) paint(l, x, 0, x + 4, 80, {0, 0, 0, 255});
    return l;
}

TEST(RetouchStroke, NewClampsItsInput) {
    EXPECT_EQ(retouch_stroke_new(RetouchMode::Blur, 1, 0.5f, 10, 10).size, 2.0f);
    // NaN needs its own handling: comparisons with it are false, so a plain clamp would let it
    // through.
    EXPECT_EQ(retouch_stroke_new(RetouchMode::Blur, NaN, 0.5f, 10, 10).size, 2.0f);
    EXPECT_EQ(retouch_stroke_new(RetouchMode::Blur, 3.4e38f, 0.5f, 10, 10).size, MAX_TOOL_SIZE);
    EXPECT_EQ(retouch_stroke_new(RetouchMode::Blur, 60, 7.0f, 10, 10).strength, 1.0f);
    EXPECT_EQ(retouch_stroke_new(RetouchMode::Blur, 60, -1.0f, 10, 10).strength, 0.0f);
}

TEST(RetouchStroke, BlurDabsOnPressTwirlDoesNot) {
    Layer blur = stripes();
    RetouchStroke b = retouch_stroke_new(RetouchMode::Blur, 30, 1, 120, 80);
    retouch_stroke_to(b, blur, 60, 40, 1);
    EXPECT_FALSE(b.touched.empty());
    EXPECT_NE(pixel(blur, 61, 40), (Px{255, 255, 255, 255}));

    Layer twirl = stripes();
    RetouchStroke t = retouch_stroke_new(RetouchMode::TwirlLeft, 30, 1, 120, 80);
    retouch_stroke_to(t, twirl, 60, 40, 1);
    // The press only records the point for this mode, so last is set while no tile has been
    // touched.
    EXPECT_TRUE(t.touched.empty());
    ASSERT_TRUE(t.last);
    EXPECT_EQ(t.last->x, 60.0f);
}

TEST(RetouchStroke, ShortMovesWaitForAFullStep) {
    Layer l = stripes();
    RetouchStroke s = retouch_stroke_new(RetouchMode::TwirlRight, 2, 1, 120, 80);
    retouch_stroke_to(s, l, 60, 40, 1);
    retouch_stroke_to(s, l, 60.4f, 40, 1);  // step 0.5
    // The move of 0.4 px is under the step, so last stays at 60 and the distance accumulates. The
    // next point is 0.8 px from 60, enough for a step.
    EXPECT_EQ(s.last->x, 60.0f);
    retouch_stroke_to(s, l, 60.8f, 40, 1);
    EXPECT_EQ(s.last->x, 60.8f);
}

TEST(RetouchStroke, StrengthZeroMovesOnlyWithPush) {
    for (int m = 0; m < RETOUCH_MODE_COUNT; ++m) {
        const auto mode = static_cast<RetouchMode>(m);
        Layer l = stripes();
        // The copied map shares its tiles with the layer, so the comparison below works only if a
        // dab clones a shared tile before writing to it. The 120 x 80 picture lies wholly in tile
        // {0, 0}.
        const TileMap<Tile> before = l.tiles;
        RetouchStroke s = retouch_stroke_new(mode, 30, 0, 120, 80);
        retouch_stroke_to(s, l, 50, 40, 1);
        retouch_stroke_to(s, l, 62, 40, 1);
        // Not every mode dabs on the press, so one dab is made directly, with the same point
        // passed twice and thus no movement between them.
        retouch_dab(s, l, *s.last, *s.last, 1, 1);
        const bool changed = l.tiles.at({0, 0})->px != before.at({0, 0})->px;
        EXPECT_EQ(changed, mode == RetouchMode::Push) << m;
        EXPECT_EQ(!s.touched.empty(), changed) << m;
    }
}

TEST(RetouchStroke, EveryModeKeepsThePixelsOutsideTheSelection) {
    for (int m = 0; m < RETOUCH_MODE_COUNT; ++m) {
        Layer l = stripes();
        const Layer before = l;
        RetouchStroke s = retouch_stroke_new(static_cast<RetouchMode>(m), 40, 1, 120, 80);
        // A fresh selection has no tiles and selects nothing. Filling x 0 to 59 puts its edge at x
        // = 60, which the dabs of size 40 between x = 50 and x = 70 straddle.
        s.selection.emplace();
        MaskTile& mask = tile_mut(*s.selection, {0, 0});
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 60; ++x) mask.v[tile_index(x, y)] = 255;
        retouch_stroke_to(s, l, 50, 40, 1);
        retouch_stroke_to(s, l, 70, 45, 1);
        retouch_dab(s, l, *s.last, *s.last, 1, 1);
        EXPECT_FALSE(s.touched.empty()) << m;
        for (int y = 0; y < 80; ++y)
            for (int x = 60; x < 120; ++x) ASSERT_EQ(pixel(l, x, y), pixel(before, x, y)) << m;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                const Px p = pixel(l, x, y);
                // Pixels are premultiplied, so no colour channel may exceed alpha after a dab.
                ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]);
            }
    }
}

TEST(RetouchStroke, TransparentSurroundingsAndBadPointsTouchNothing) {
    Layer l = layer_new(1, "a");
    paint(l, 0, 0, 4, 4, {9, 9, 9, 255});
    RetouchStroke s = retouch_stroke_new(RetouchMode::Blur, 20, 1, 300, 300);
    retouch_stroke_to(s, l, 200, 200, 1);
    retouch_stroke_to(s, l, NaN, 200, 1);
    retouch_stroke_to(s, l, 210, 200, 1);
    EXPECT_TRUE(s.touched.empty());
    // The NaN point is dropped without ending the stroke: the following point is still taken.
    EXPECT_EQ(s.last->x, 210.0f);
    // Far points are clamped, and the dabs off the canvas end at once.
    retouch_stroke_to(s, l, 3e38f, 200, 1);
    EXPECT_EQ(s.last->x, 1e6f);
}

TEST(Sampling, ClampedAndBilinear) {
    RegionSnapshot r{
        .px = {0, 0, 0, 0, 100, 100, 100, 200}, .x = 10, .y = 5, .width = 2, .height = 1};
    // This sampler counts from the region's own corner, not the canvas. Column 1.9 gives the last
    // pixel, and row 3 is held to the only row.
    EXPECT_EQ(sample_pixel_clamped(r, 1.9f, 0), (Rgba{100, 100, 100, 200}));
    EXPECT_EQ(sample_pixel_clamped(r, -0.9f, 3), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(sample_pixel_clamped(r, NaN, NaN), (Rgba{0, 0, 0, 0}));
    // Such values must be limited before they become integers, since converting an out-of-range
    // float is undefined in C++.
    EXPECT_EQ(sample_pixel_clamped(r, 3e38f, -3e38f), (Rgba{100, 100, 100, 200}));
    // Pixel centres at half-integers, in canvas coordinates.
    EXPECT_EQ(sample_bilinear(r, 10.5f, 5.5f), (Rgba{0, 0, 0, 0}));
    // Halfway between the centres 10.5 and 11.5 both pixels weigh 0.5: colour 0.5 * 100 = 50 and
    // alpha 0.5 * 200 = 100.
    EXPECT_EQ(sample_bilinear(r, 11.0f, 5.5f), (Rgba{50, 50, 50, 100}));
    EXPECT_EQ(sample_bilinear(r, 11.5f, 99.0f), (Rgba{100, 100, 100, 200}));
    // Far outside, the edge pixel repeats; no index runs past its range.
    EXPECT_EQ(sample_bilinear(r, 3e38f, 3e38f), (Rgba{100, 100, 100, 200}));
    EXPECT_EQ(sample_bilinear(r, -3e38f, 5.5f), (Rgba{0, 0, 0, 0}));
}

}  // namespace
}  // namespace ivelorn
