/*
 * Drives the canvas with made-up pointer events and timed frames to check when a stroke held still
 * turns into a line or an ellipse, and what the release then commits. A drawn stroke leaves the
 * pointer down with the hold timed from its last move, and runs without events only advance the
 * clock. Events are given in screen points, while shapes and pixels are read in canvas
 * coordinates. The last two tests cover the median pressure and the Shift line.
 */
#include "app/workspace/tools/quickshape_hold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "app/app.h"
#include "app/workspace/workspace.h"
#include "canvas_test_util.h"

namespace ivelorn {
namespace {

using platform::RawEvent;
using test::moved;

RawEvent down(float x, float y) {
    return test::button(true, x, y);
}
RawEvent up(float x, float y) {
    return test::button(false, x, y);
}

// A 300 x 200 drawing at zoom 1 in the middle of the 800 x 600 view: canvas = screen - (250, 200).
App app_with_drawing() {
    App app;
    app.drawing = open_drawing_new(document_new(300, 200), std::nullopt);
    app.drawing->view = std::make_unique<View>(View{{150.0f, 100.0f}, 1.0f, 0.0f, false});
    return app;
}

// Looks only at the alpha in the top byte of layer 0's pixel, so the faintest trace counts as
// painted and the paper does not.
bool painted(const App& app, int32_t x, int32_t y) {
    return (layer_pixel(app.drawing->document, 0, x, y) >> 24) != 0;
}

// Presses at `from` at t = 0.5 and moves in 20 wobbly steps to `to` exactly, the last move at
// t = 1.0 (which anchors the hold timer there).
void draw_line(App& app, Vec2 from, Vec2 to) {
    test::run(app, {moved(from.x, from.y), down(from.x, from.y)}, 0.5);
    for (int i = 1; i <= 20; ++i) {
        const float t = float(i) / 20.0f;
        // Odd steps lie one point above the line and even ones one below, like a hand-drawn
        // stroke. The last step has no wobble, so the anchor is exactly `to`.
        const float wobble = i == 20 ? 0.0f : i % 2 == 0 ? 1.0f : -1.0f;
        test::run(app, {moved(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t + wobble)},
                  0.5 + 0.025 * i);
    }
}

const QuickShape* shape_of(const App& app) {
    return test::quick_shape(*app.drawing);
}

TEST(QuickShapeHold, RecognisesAfterHoldingStillFor055Seconds) {
    App app = app_with_drawing();
    draw_line(app, {300, 300}, {500, 300});
    // At 1.5 the hold has lasted 0.5 s since the anchor at 1.0, just short of the 0.55 s that the
    // frame at 1.55 reaches.
    EXPECT_TRUE(test::run(app, {}, 1.5).after);  // frames keep coming while it can still happen
    EXPECT_FALSE(shape_of(app));
    test::run(app, {}, 1.55);
    ASSERT_TRUE(shape_of(app));
    ASSERT_TRUE(std::holds_alternative<QuickShape::Line>(shape_of(app)->shape));
    EXPECT_FALSE(test::run(app, {}, 1.6).after);  // recognised: no more frames of its own
    // The line's end follows the pointer; its start stays.
    test::run(app, {moved(500, 350)}, 1.7);
    // Screen (500, 350) is canvas (250, 150). The end is the pointer itself and compared exactly;
    // the start comes from the recognition and gets 1.5 pixels of slack.
    const auto& line = std::get<QuickShape::Line>(shape_of(app)->shape);
    EXPECT_NEAR(line.start.x, 50.0f, 1.5f);
    EXPECT_EQ(line.end, (Vec2{250.0f, 150.0f}));
    test::run(app, {up(500, 350)}, 1.8);
    EXPECT_FALSE(shape_of(app));
    // The committed stroke is the straight line to the new end, not the hand-drawn one.
    EXPECT_TRUE(painted(app, 150, 125));
    // The line drops 50 over 200 pixels, so at x = 240 it lies at 100 + 190 / 4 = 147.5, and 145
    // is still within the stroke's width. The hand-drawn stroke ran along y = 100, which must be
    // bare.
    EXPECT_TRUE(painted(app, 240, 145));
    EXPECT_FALSE(painted(app, 240, 100));
    EXPECT_FALSE(painted(app, 150, 100));
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
}

TEST(QuickShapeHold, SmallMovesKeepTheAnchorAndLargerOnesRestartIt) {
    // One distance on each side of HOLD_REANCHOR_POINTS. If that constant moved out of this range,
    // both rounds would take the same branch.
    for (const float step : {3.0f, 5.0f}) {
        App app = app_with_drawing();
        draw_line(app, {300, 300}, {500, 300});
        test::run(app, {moved(500, 300 + step)}, 1.3);
        test::run(app, {}, 1.55);
        if (step < HOLD_REANCHOR_POINTS) {
            EXPECT_TRUE(shape_of(app)) << step;  // timed from t = 1.0
        } else {
            EXPECT_FALSE(shape_of(app)) << step;  // timed from t = 1.3
            // Restarted at 1.3, the hold is due at 1.3 + 0.55 = 1.85, between these two frames.
            test::run(app, {}, 1.84);
            EXPECT_FALSE(shape_of(app));
            test::run(app, {}, 1.86);
            EXPECT_TRUE(shape_of(app)) << step;
        }
    }
}

TEST(QuickShapeHold, OneAttemptPerArming) {
    App app = app_with_drawing();
    // A zigzag is no shape.
    test::run(app, {moved(300, 300), down(300, 300)}, 0.5);
    // Forty steps of 5 to the right, jumping 80 up or down, end at (500, 340) at t = 1.0, so the
    // frame at 1.6 is past the hold time.
    for (int i = 1; i <= 40; ++i) {
        test::run(app, {moved(300.0f + 5.0f * float(i), i % 2 ? 260.0f : 340.0f)},
                  0.5 + 0.0125 * i);
    }
    // Gives a copy of the timer, so it has to be called again after each run. It dereferences the
    // gesture unchecked and works only while the brush is down.
    const auto hold_timer = [&] { return test::gesture<BrushGesture>(*app.drawing)->hold_timer; };
    test::run(app, {}, 1.6);
    EXPECT_FALSE(shape_of(app));
    EXPECT_FALSE(hold_timer());              // tried once; holding on tries nothing more
    // One point would be too little to restart a running timer, but here none is left, so the move
    // starts a new one at its own time.
    test::run(app, {moved(501, 340)}, 1.7);  // any move arms it again
    ASSERT_TRUE(hold_timer());
    EXPECT_DOUBLE_EQ(hold_timer()->time, 1.7);
}

TEST(QuickShapeHold, ARecognisedEllipseIgnoresMovesAndIsCommittedAsDrawn) {
    App app = app_with_drawing();
    constexpr float PI = 3.14159265f;
    test::run(app, {moved(480, 300), down(480, 300)}, 0.5);
    // A full circle of radius 80 around canvas (150, 100) in steps of 7.5 degrees, back at its
    // start at t = 0.98; the hold is due at 1.53.
    for (int i = 1; i <= 48; ++i) {
        const float a = 2.0f * PI * float(i) / 48.0f;
        test::run(app, {moved(400.0f + 80.0f * std::cos(a), 300.0f + 80.0f * std::sin(a))},
                  0.5 + 0.01 * i);
    }
    test::run(app, {}, 1.6);
    ASSERT_TRUE(shape_of(app));
    ASSERT_TRUE(std::holds_alternative<QuickShape::Ellipse>(shape_of(app)->shape));
    // A copy, so that the comparison after the move is with the earlier state.
    const QuickShape before = *shape_of(app);
    test::run(app, {moved(600, 500)}, 1.7);
    EXPECT_EQ(*shape_of(app), before);
    test::run(app, {up(600, 500)}, 1.8);
    EXPECT_TRUE(painted(app, 150 + 80, 100));  // on the ring
    EXPECT_TRUE(painted(app, 150, 100 - 80));
    EXPECT_FALSE(painted(app, 150, 100));  // the centre
    // The move goes to canvas (350, 300). A stroke there from the circle's end at (230, 100) would
    // pass (290, 200), close to this pixel.
    EXPECT_FALSE(painted(app, 290, 190));  // nothing left of the move after the recognition
}

TEST(QuickShapeHold, OnlyBrushAndEraserWithTheSettingOn) {
    const struct {
        Tool tool;
        bool setting, recognised;
    } cases[] = {{Tool::Brush, true, true},
                 {Tool::Eraser, true, true},
                 {Tool::Brush, false, false},
                 {Tool::Smudge, true, false},
                 {Tool::Retouch, true, false}};
    for (const auto& c : cases) {
        App app = app_with_drawing();
        workspace(app).tool = c.tool;
        app.settings.quickshape = c.setting;
        draw_line(app, {300, 300}, {500, 300});
        // At 1.5 the hold is not yet due, so a tool that can recognise shapes still asks for a
        // later frame; at 1.6 it is over.
        const bool asks = test::run(app, {}, 1.5).after.has_value();
        test::run(app, {}, 1.6);
        EXPECT_EQ(shape_of(app) != nullptr, c.recognised) << int(c.tool) << c.setting;
        EXPECT_EQ(asks, c.recognised) << int(c.tool) << c.setting;
    }
}

// The median is the sorted value at index count / 2, so an even count takes the upper of the
// middle two: 0.2, 0.5, 0.7, 0.9 gives 0.7. Without samples the answer is full pressure.
TEST(QuickShapeHold, MedianPressureTable) {
    const struct {
        std::vector<float> pressures;
        float median;
    } cases[] = {{{0.2f, 0.9f, 0.5f, 0.7f}, 0.7f},
                 {{0.4f}, 0.4f},
                 {{0.3f, 0.1f, 0.2f}, 0.2f},
                 {{1.0f, 0.0f}, 1.0f},
                 {{}, 1.0f}};
    for (const auto& c : cases) {
        std::vector<StrokeSample> samples;
        for (float p : c.pressures) samples.push_back({0.0f, 0.0f, p});
        EXPECT_FLOAT_EQ(median_pressure(samples), c.median) << c.pressures.size();
    }
}

TEST(QuickShapeHold, ShiftLineIsTheOutlineInTwoPixelSteps) {
    App app = app_with_drawing();
    OpenDrawing& d = *app.drawing;
    // Stands in for an earlier stroke. A press with Shift at screen (450, 300), canvas (200, 100),
    // draws from this point to there at once.
    d.canvas_input->last_stroke_end = Vec2{50.0f, 100.0f};
    platform::Modifiers shift;
    shift.shift = true;
    test::run(app, {moved(450, 300), down(450, 300)}, 1.0, shift);
    ASSERT_TRUE(live_stroke(d.canvas_input->gesture));
    // 150 px: 75 steps of 2 px after the first point.
    EXPECT_EQ(live_stroke(d.canvas_input->gesture)->samples.size(), 76u);
    test::run(app, {up(450, 300)}, 1.1, shift);
    EXPECT_TRUE(painted(app, 50, 100));
    EXPECT_TRUE(painted(app, 125, 100));
    EXPECT_TRUE(painted(app, 200, 100));
    EXPECT_FALSE(painted(app, 125, 120));
}

}  // namespace
}  // namespace ivelorn
