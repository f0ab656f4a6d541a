/*
 * Checks that the retouch tool goes on working while the pointer is held still, and that losing
 * the window focus takes the stroke back. Each test presses on a drawing split into white and
 * black and then runs frames without events, where the time passed since the last frame gives a
 * dab its weight. An effect shows as a higher revision and as changed pixels in tile (0, 0), which
 * holds the edge.
 */
#include "app/workspace/tools/retouch.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

using platform::RawEvent;
using test::button;
using test::moved;

const ViewRect RECT = test::CANVAS_RECT;

using test::run;

// A 300 x 200 drawing at zoom 1 (canvas x = screen x - 250, y = screen y - 200): white on the
// left half, black on the right, and a flat white area far from the edge at canvas (40, 100).
App app_with_edge(RetouchMode mode) {
    App app;
    app.drawing = open_drawing_new(document_new(300, 200), std::nullopt);
    Layer& l = app.drawing->document.layers[0];
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            uint8_t* p = &layer_tile_mut(l, x >> 8, y >> 8).px[tile_index(x, y) * 4];
            const uint8_t v = x < 150 ? 255 : 0;
            p[0] = p[1] = p[2] = v, p[3] = 255;
        }
    workspace(app).tool = Tool::Retouch;
    app.settings.retouch = mode;
    app.settings.retouch_size = 30;
    return app;
}

TEST(RetouchTool, HoldingStillKeepsDabbingByTime) {
    App app = app_with_edge(RetouchMode::Blur);
    OpenDrawing& d = *app.drawing;
    run(app, {moved(400, 300), button(true, 400, 300)}, 1.0);
    const uint64_t pressed = d.revision;
    EXPECT_GT(pressed, 1u);  // Blur dabs on the press
    for (double t : {1.05, 1.1, 1.15}) {
        const uint64_t r = d.revision;
        // A copy of the pixels, since the dab changes the tile itself.
        const auto px = d.document.layers[0].tiles.at({0, 0})->px;
        EXPECT_TRUE(run(app, {}, t).now);
        EXPECT_EQ(d.revision, r + 1);
        EXPECT_NE(d.document.layers[0].tiles.at({0, 0})->px, px);
    }
    // A frame at the same time has no weight: nothing changes, nothing is counted.
    const uint64_t r = d.revision;
    // The tool still asks for the next frame, because the button is down.
    EXPECT_TRUE(run(app, {}, 1.15).now);
    EXPECT_EQ(d.revision, r);
    run(app, {button(false, 400, 300)}, 1.2);
    EXPECT_FALSE(stroke_is_live(d));
    // The press and all the dabs after it make up one undo step.
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_FALSE(run(app, {}, 1.3).now);
}

TEST(RetouchTool, NoHoldDabForPushOrOverFlatPaint) {
    struct Case {
        RetouchMode mode;
        float screen_x;
    };
    // Push has no direction without a move, and at screen 290, canvas 40, a twirl only turns white
    // into white. Frames are still asked for, but the drawing must not count as changed.
    for (Case c : {Case{RetouchMode::Push, 400}, Case{RetouchMode::TwirlLeft, 290}}) {
        App app = app_with_edge(c.mode);
        OpenDrawing& d = *app.drawing;
        run(app, {moved(c.screen_x, 300), button(true, c.screen_x, 300)}, 1.0);
        for (double t : {1.05, 1.1}) EXPECT_TRUE(run(app, {}, t).now);
        EXPECT_EQ(d.revision, 1u);
        EXPECT_FALSE(d.modified);
    }
}

TEST(RetouchTool, FocusLossPutsTheLayerBack) {
    App app = app_with_edge(RetouchMode::TwirlRight);
    OpenDrawing& d = *app.drawing;
    const auto before = d.document.layers[0].tiles.at({0, 0})->px;
    run(app, {moved(400, 300), button(true, 400, 300)}, 1.0);
    run(app, {moved(410, 305)}, 1.05);
    run(app, {}, 1.1);
    // Without this check, the comparison at the end would also pass for a stroke that had done
    // nothing.
    ASSERT_NE(d.document.layers[0].tiles.at({0, 0})->px, before);
    run(app, {platform::FocusChanged{false}}, 1.15);
    EXPECT_FALSE(stroke_is_live(d));
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_EQ(d.document.layers[0].tiles.at({0, 0})->px, before);
}

}  // namespace
}  // namespace ivelorn
