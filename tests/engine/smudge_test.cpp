/*
 * Drags a smudge stroke across the border between red paint and transparency and checks what it
 * changes. The first point only sets where the stroke starts; later points lay dabs at a fixed
 * spacing from the last dab. Tests read the layer's pixels, the stroke's touched set and its last
 * point.
 */
#include "engine/smudge.h"

#include <gtest/gtest.h>

#include <limits>

#include "paint_test_util.h"

namespace ivelorn {
namespace {

using test::paint;
using test::Px;

// Both pressure settings are zero, so dab size and spacing follow from the given size alone.
Brush round_brush(float size) {
    Brush b;
    b.size = size;
    b.hardness = 0.3f;
    b.size_pressure = 0.0f;
    b.flow_pressure = 0.0f;
    return b;
}

Px pixel(const Layer& l, int32_t x, int32_t y) {
    const Tile* t = tile_get(l.tiles, tile_key_of(x, y));
    if (!t) return {0, 0, 0, 0};
    const uint8_t* p = &t->px[tile_index(x, y) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Red on the left half of a 100 x 40 area, transparent on the right.
Layer half_red() {
    Layer l = layer_new(1, "a");
    paint(l, 0, 0, 50, 40, {200, 0, 0, 255});
    return l;
}

TEST(Smudge, FirstPointAndShortMovesPaintNothing) {
    Layer l = half_red();
    SmudgeStroke s = smudge_stroke_new(round_brush(20), 1.0f, 100, 40);
    smudge_stroke_to(s, l, 50, 20, 1);
    // The step is 8 % of 20, or 1.6 px. A move of 1 px lays no dab, and last stays at the first
    // point so that the distance is not lost.
    smudge_stroke_to(s, l, 51, 20, 1);  // under one step of 1.6 px
    EXPECT_TRUE(s.touched.empty());
    ASSERT_TRUE(s.last);
    EXPECT_EQ(s.last->x, 50.0f);
}

TEST(Smudge, StepFollowsTheSize) {
    // A 10 px drag lays dabs every 8 % of the size, 0.5 .. 3 px; the last dab is where the next
    // call measures from.
    const std::pair<float, float> cases[] = {{20, 9.6f}, {100, 9.0f}, {1, 10.0f}};
    for (auto [size, last_x] : cases) {
        Layer l = half_red();
        SmudgeStroke s = smudge_stroke_new(round_brush(size), 1.0f, 100, 40);
        smudge_stroke_to(s, l, 40, 20, 1);
        smudge_stroke_to(s, l, 50, 20, 1);
        ASSERT_TRUE(s.last);
        EXPECT_NEAR(s.last->x, 40 + last_x, 1e-4) << size;
    }
}

TEST(Smudge, DragsTransparencyIntoPaint) {
    Layer l = half_red();
    SmudgeStroke s = smudge_stroke_new(round_brush(20), 1.0f, 100, 40);
    smudge_stroke_to(s, l, 70, 20, 1);
    // The stroke starts in the empty half and ends in the paint, so it carries transparency along
    // and lowers the alpha at x = 45.
    smudge_stroke_to(s, l, 40, 20, 1);
    EXPECT_LT(pixel(l, 45, 20)[3], 255);
    EXPECT_FALSE(s.touched.empty());
    for (int32_t x = 0; x < 100; ++x) {
        const Px p = pixel(l, x, 20);
        EXPECT_LE(p[0], p[3]) << x;  // still premultiplied
    }
}

TEST(Smudge, NoStrengthNoFlowOrOutsideTheSelectionChangesNothing) {
    struct Case {
        float strength;
        float flow;
        bool select_nothing;
    };
    for (Case c : {Case{0, 1, false}, Case{1, 0, false}, Case{1, 1, true}}) {
        Layer l = half_red();
        const auto before = pixel(l, 48, 20);
        Brush b = round_brush(20);
        b.flow = c.flow;
        SmudgeStroke s = smudge_stroke_new(b, c.strength, 100, 40);
        // A selection without tiles selects nothing, unlike no selection, which limits nothing.
        if (c.select_nothing) s.selection.emplace();
        smudge_stroke_to(s, l, 70, 20, 1);
        smudge_stroke_to(s, l, 40, 20, 1);
        EXPECT_TRUE(s.touched.empty());
        EXPECT_EQ(pixel(l, 48, 20), before);
    }
}

TEST(Smudge, BadInputIsCleaned) {
    Layer l = half_red();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SmudgeStroke s = smudge_stroke_new(round_brush(3.4e38f), 2.0f, 100, 40);
    EXPECT_EQ(s.brush.size, MAX_TOOL_SIZE);
    EXPECT_EQ(s.strength, 1.0f);
    smudge_stroke_to(s, l, nan, 20, 1);
    // A NaN point does not start the stroke, so last is still unset.
    EXPECT_FALSE(s.last);
    smudge_stroke_to(s, l, 40, 20, 1);
    smudge_stroke_to(s, l, 40, nan, 1);
    EXPECT_EQ(s.last->x, 40.0f);
    // A point millions of pixels away ends (dabs off the canvas paint nothing).
    SmudgeStroke far = smudge_stroke_new(round_brush(10), 1.0f, 100, 40);
    // Above 2^23 = 8388608 floats are 1 apart, coarser than this brush's step of 0.8 px. The check
    // requires the stroke to stay within 1e6, where such steps can still be told apart.
    smudge_stroke_to(far, l, -8.4e6f, 20, 1);
    smudge_stroke_to(far, l, 8.4e6f, 20, 1);
    ASSERT_TRUE(far.last);
    EXPECT_LE(far.last->x, 1e6f);
}

}  // namespace
}  // namespace ivelorn
