#include "app/workspace/tools/smudge.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

using platform::RawEvent;
using test::button;
using test::moved;

const ViewRect RECT = test::CANVAS_RECT;

RawEvent touch(uint64_t id, platform::TouchPhase phase, float x, float y) {
    platform::Touch t;
    t.id = id;
    t.phase = phase;
    t.x = x;
    t.y = y;
    return t;
}

using test::run;

// A 300 x 200 drawing shown at zoom 1 with its centre at screen (400, 300): canvas x = screen x
// - 250. The left half is red.
App app_with_half_red() {
    App app;
    app.drawing = open_drawing_new(document_new(300, 200), std::nullopt);
    Layer& l = app.drawing->document.layers[0];
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 150; ++x) {
            uint8_t* p = &layer_tile_mut(l, x >> 8, y >> 8).px[tile_index(x, y) * 4];
            p[0] = 200, p[3] = 255;
        }
    workspace(app).tool = Tool::Smudge;
    return app;
}

TEST(SmudgeTool, EachMoveCommitsItsTilesAndTheReleaseKeepsTheSnapshot) {
    App app = app_with_half_red();
    OpenDrawing& d = *app.drawing;
    const TileMap<Tile> before = d.document.layers[0].tiles;
    run(app, {moved(430, 300), button(true, 430, 300)});
    EXPECT_EQ(d.revision, 1u);  // the press lays no dab
    d.tile_cache->dirty.clear();
    run(app, {moved(370, 300)});
    EXPECT_TRUE(d.modified);
    EXPECT_GT(d.revision, 1u);
    EXPECT_TRUE(d.tile_cache->dirty.contains({0, 0}));
    EXPECT_TRUE(test::gesture<SmudgeGesture>(d)->live_smudge.touched.empty());
    run(app, {button(false, 370, 300)});
    EXPECT_FALSE(stroke_is_live(d));
    ASSERT_EQ(d.undo_stack.size(), 1u);
    EXPECT_NE(d.document.layers[0].tiles.at({0, 0})->px, before.at({0, 0})->px);
    EXPECT_EQ(d.undo_stack.back().layers[0].tiles.at({0, 0})->px, before.at({0, 0})->px);
}

// A second finger soon after the press, or the window losing the focus, takes the stroke back:
// the layer is as before the press and the whole canvas is drawn again.
TEST(SmudgeTool, YoungPressCancelAndFocusLossPutTheLayerBack) {
    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus ? "focus lost" : "second finger");
        App app = app_with_half_red();
        OpenDrawing& d = *app.drawing;
        const TileMap<Tile> before = d.document.layers[0].tiles;
        run(app, {touch(1, platform::TouchPhase::Start, 430, 300)}, 0.0);
        run(app, {touch(1, platform::TouchPhase::Move, 370, 300)}, 0.1);
        ASSERT_NE(d.document.layers[0].tiles.at({0, 0})->px, before.at({0, 0})->px);
        d.tile_cache->dirty.clear();
        if (focus) {
            run(app, {platform::FocusChanged{false}}, 0.2);
        } else {
            run(app, {touch(2, platform::TouchPhase::Start, 600, 300)}, 0.2);
        }
        EXPECT_FALSE(stroke_is_live(d));
        EXPECT_TRUE(d.canvas_input->owner.is_none());
        EXPECT_TRUE(d.undo_stack.empty());
        EXPECT_EQ(d.document.layers[0].tiles.at({0, 0})->px, before.at({0, 0})->px);
        EXPECT_TRUE(d.tile_cache->dirty.contains({1, 0}));  // the whole canvas
    }
}

}  // namespace
}  // namespace ivelorn
