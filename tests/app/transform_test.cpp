#include "app/workspace/tools/transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "app/app.h"
#include "app/command_table.h"
#include "app/layer_actions.h"
#include "app/pending_work.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/workspace.h"
#include "engine/bounds.h"
#include "engine/selection.h"

namespace ivelorn {
namespace {

constexpr ViewRect RECT{0, 0, 800, 600};
constexpr float PI_F = 3.14159265f;
using Kind = TransformHandle::Kind;

// A 512 x 512 drawing whose first layer holds an opaque 10 x 10 square at (20, 30).
App app_with_square() {
    App app;
    app.drawing = open_drawing_new(document_new(512, 512), std::nullopt);
    Tile& t = layer_tile_mut(app.drawing->document.layers[0], 0, 0);
    for (int y = 30; y < 40; ++y) {
        for (int x = 20; x < 30; ++x) std::fill_n(&t.px[tile_index(x, y) * 4], 4, uint8_t(255));
    }
    workspace(app).tool = Tool::Fill;
    return app;
}

const Tile* tile_at(const Document& doc, TileKey k) {
    const auto it = doc.layers[0].tiles.find(k);
    return it == doc.layers[0].tiles.end() ? nullptr : it->second.get();
}

uint8_t alpha_at(const Document& doc, int x, int y) {
    return uint8_t(layer_pixel(doc, 0, x, y) >> 24);
}

// A view at zoom 1 with the canvas point (400, 300) in the middle: canvas and screen agree.
View identity_view() {
    return View{{400, 300}, 1.0f, 0.0f, false};
}

TransformState box(float x0, float y0, float x1, float y1) {
    TransformState t;
    t.source_rect = {x0, y0, x1, y1};
    t.pose.pivot = {(x0 + x1) / 2, (y0 + y1) / 2};
    return t;
}

TEST(TransformHandles, CornersEdgesAndTheRotateHandleTurnWithTheBox) {
    TransformState t = box(100, 100, 200, 160);
    TransformHandles h = transform_handles(identity_view(), t, RECT);
    EXPECT_EQ(h[0], (Vec2{100, 100}));
    EXPECT_EQ(h[2], (Vec2{200, 160}));
    EXPECT_EQ(h[5], (Vec2{200, 130}));  // right edge midpoint
    EXPECT_EQ(h[8], (Vec2{150, 100 - ROTATE_HANDLE_OFFSET}));
    // A quarter turn: the top edge now faces +x, and so does the rotate handle.
    t.pose.rotation = PI_F / 2;
    h = transform_handles(identity_view(), t, RECT);
    EXPECT_NEAR(h[8].x, 150 + 30 + ROTATE_HANDLE_OFFSET, 1e-3);
    EXPECT_NEAR(h[8].y, 130, 1e-3);
    // A box squashed to a point keeps the handle on it; one that is not a number falls back to
    // 34 points straight up.
    t.pose.scale = {0, 0};
    h = transform_handles(identity_view(), t, RECT);
    EXPECT_EQ(h[8], h[4]);
    t.pose.scale = {std::numeric_limits<float>::quiet_NaN(), 1};
    h = transform_handles(identity_view(), t, RECT);
    EXPECT_TRUE(std::isnan(h[8].x));
}

TEST(TransformHandles, HitOrderIsRotateCornersEdgesThenMove) {
    // Corners (100, 100) .. (140, 120); edge midpoints (120, 100), (140, 110), (120, 120),
    // (100, 110); the rotate handle at (120, 66).
    const TransformState t = box(100, 100, 140, 120);
    const TransformHandles h = transform_handles(identity_view(), t, RECT);
    const struct {
        Vec2 at;
        TransformHandle want;
    } cases[] = {
        {{122, 70}, {Kind::Rotate, 0}},
        {{105, 103}, {Kind::Corner, 0}},  // the left edge's midpoint is within reach too
        {{138, 118}, {Kind::Corner, 2}},  // and here the right edge's
        {{120, 104}, {Kind::Edge, 0}},
        {{124, 120}, {Kind::Edge, 2}},
        {{300, 300}, {Kind::Move, 0}},                 // far from the box: still Move
        {{100 - HANDLE_REACH, 100}, {Kind::Move, 0}},  // exactly 14 points away is out of reach
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pick_transform_handle(h, c.at), c.want) << c.at.x << "," << c.at.y;
    }
}

TEST(TransformHandles, DragMaths) {
    const View view = identity_view();
    auto drag = [&](TransformHandle handle, Vec2 from, Vec2 to, bool shift = false,
                    const View& v = identity_view()) {
        TransformState t = box(100, 100, 200, 160);  // pivot (150, 130)
        t.pose.rotation = 0.0f;
        t.handle = handle;
        t.drag_start = from;
        t.start_params = t.pose;
        drag_transform_handle(t, v, RECT, to, shift);
        return t.pose;
    };
    EXPECT_EQ(drag({Kind::Move, 0}, {10, 10}, {40, -10}).translation, (Vec2{30, -20}));
    // A corner scales both axes by the ratio of distances from the pivot.
    EXPECT_EQ(drag({Kind::Corner, 2}, {200, 130}, {250, 130}).scale, (Vec2{2, 2}));
    // A corner drag starting on the pivot divides by 1 point, not 0.
    EXPECT_EQ(drag({Kind::Corner, 0}, {150, 130}, {153, 134}).scale, (Vec2{5, 5}));
    // An edge scales its own axis only, and not at all while the start lies on the pivot's line.
    EXPECT_EQ(drag({Kind::Edge, 1}, {200, 130}, {175, 150}).scale, (Vec2{0.5f, 1}));
    EXPECT_EQ(drag({Kind::Edge, 2}, {150, 160}, {150, 190}).scale, (Vec2{1, 2}));
    EXPECT_EQ(drag({Kind::Edge, 0}, {300, 130.4f}, {300, 200}).scale, (Vec2{1, 1}));
    // Rotate: a quarter turn; the other way round on a mirrored view; Shift snaps to π/12.
    EXPECT_NEAR(drag({Kind::Rotate, 0}, {150, 90}, {190, 130}).rotation, PI_F / 2, 1e-5);
    View mirrored = view;
    mirrored.mirror = true;
    const Vec2 pivot_on_screen = canvas_to_screen(mirrored, RECT, {150, 130});
    const float r = drag({Kind::Rotate, 0}, {pivot_on_screen.x, pivot_on_screen.y - 40},
                         {pivot_on_screen.x + 40, pivot_on_screen.y}, false, mirrored)
                        .rotation;
    EXPECT_NEAR(r, -PI_F / 2, 1e-5);
    const float snapped =
        drag({Kind::Rotate, 0}, {190, 130}, {190, 130 + 40 * std::tan(0.3f)}, true).rotation;
    EXPECT_FLOAT_EQ(snapped, 0.2617994f);
}

TEST(TransformCanvas, ADragTakesAHandleUntilItStops) {
    App app = app_with_square();
    set_tool(app, Tool::Transform);
    OpenDrawing& d = *app.drawing;
    d.view = std::make_unique<View>(identity_view());
    ASSERT_TRUE(d.transform);
    EXPECT_EQ(transform_canvas_frame(d, RECT, {.pointer = Vec2{300, 300}, .hovered = true}),
              CanvasCursor::Move);
    EXPECT_EQ(transform_canvas_frame(d, RECT, {.pointer = Vec2{20, 30}, .hovered = true}),
              CanvasCursor::Crosshair);
    EXPECT_EQ(transform_canvas_frame(d, RECT, {.drag_started = true, .pointer = Vec2{300, 300}}),
              CanvasCursor::Grabbing);
    transform_canvas_frame(d, RECT, {.drag_stopped = true, .pointer = Vec2{310, 305}});
    EXPECT_FALSE(d.transform->handle);
    EXPECT_EQ(d.transform->pose.translation, (Vec2{10, 5}));
    EXPECT_EQ(transform_canvas_frame(d, RECT, {}), CanvasCursor::Default);
}

TEST(TransformLift, RefusalsKeepTheToolBefore) {
    struct Case {
        const char* name;
        void (*prepare)(App&);
        const char* message;
    };
    const Case cases[] = {
        {"locked", [](App& a) { a.drawing->document.layers[0].locked = true; },
         "This layer is locked."},
        {"empty", [](App& a) { a.drawing->document.layers[0].tiles.clear(); },
         NOTHING_TO_TRANSFORM_MESSAGE},
        {"selection misses the pixels",
         [](App& a) {
             std::vector<uint8_t> mask(512 * 512, 0);
             mask[300 * 512 + 300] = 255;
             set_selection_from_mask(a.drawing->document, mask);
         },
         NOTHING_TO_TRANSFORM_MESSAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = app_with_square();
        c.prepare(app);
        const uint64_t revision = app.drawing->revision;
        set_tool(app, Tool::Transform);
        EXPECT_EQ(workspace(app).tool, Tool::Fill);
        EXPECT_FALSE(app.drawing->transform);
        ASSERT_TRUE(app.status.text);
        EXPECT_EQ(*app.status.text, c.message);
        EXPECT_EQ(app.drawing->revision, revision);
        EXPECT_FALSE(app.drawing->modified);
    }
    App home;
    set_tool(home, Tool::Transform);
    EXPECT_EQ(workspace(home).tool, Tool::Brush);
}

TEST(TransformLift, MarksModifiedWithoutAnUndoStepAndHidesTheLayer) {
    App app = app_with_square();
    set_tool(app, Tool::Transform);
    OpenDrawing& d = *app.drawing;
    ASSERT_TRUE(d.transform);
    EXPECT_EQ(workspace(app).tool, Tool::Transform);
    EXPECT_TRUE(d.modified);
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_FALSE(d.document.layers[0].visible);
    // Only the bounds are lifted.
    EXPECT_EQ(d.transform->preview.width, 10u);
    EXPECT_EQ(d.transform->preview.height, 10u);
    EXPECT_EQ(d.transform->pose.pivot, (Vec2{25, 35}));
    // Choosing the tool again changes nothing.
    set_tool(app, Tool::Transform);
    EXPECT_EQ(d.transform->pose.pivot, (Vec2{25, 35}));
}

TEST(TransformPreview, TheLongerSideIsCutTo2048) {
    const RgbaImage big = transform_preview(RgbaImage::blank(5000, 3000), 2048);
    EXPECT_EQ(big.width, 2048u);
    EXPECT_EQ(big.height, 1228u);
    const RgbaImage thin = transform_preview(RgbaImage::blank(5000, 1), 2048);
    EXPECT_EQ(thin.height, 1u);
    EXPECT_EQ(transform_preview(RgbaImage::blank(2048, 10), 2048).width, 2048u);

    // From tiles: a part more than twice the limit is averaged down first, to the same size; a
    // flat colour stays that colour.
    TileMap<Tile> tiles;
    for (int32_t ty = 0; ty < 3; ++ty) {
        for (int32_t tx = 0; tx < 3; ++tx) {
            Tile& t = tile_mut(tiles, {tx, ty});
            for (size_t i = 0; i < TILE_PIXELS; ++i) {
                t.px[i * 4] = 40, t.px[i * 4 + 1] = 80, t.px[i * 4 + 2] = 120,
                         t.px[i * 4 + 3] = 200;
            }
        }
    }
    const RgbaImage lifted = lifted_preview(tiles, {3, 5, 503, 305}, 100);
    EXPECT_EQ(lifted.width, 100u);
    EXPECT_EQ(lifted.height, 60u);
    const uint8_t* mid = lifted.pixel(50, 30);
    EXPECT_EQ((std::array<uint8_t, 4>{mid[0], mid[1], mid[2], mid[3]}),
              (std::array<uint8_t, 4>{40, 80, 120, 200}));
    const RgbaImage small = lifted_preview(tiles, {3, 5, 53, 35}, 100);
    EXPECT_EQ(small.width, 50u);
    EXPECT_EQ(small.height, 30u);
}

// end_transform compares the pose exactly: only the identity (and -0) is "unchanged"; a pose that
// is not a number, or squashed to nothing, is cancelled rather than wiping the layer.
TEST(EndTransform, ChangedIsAnExactCompare) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        TransformPose pose;  // pivot filled in below
        bool undo_step;
    } cases[] = {
        {"identity", {{}, {0, 0}, {1, 1}, 0}, false},
        {"minus zero", {{}, {-0.0f, 0}, {1, 1}, -0.0f}, false},
        {"a hair", {{}, {0, 1e-7f}, {1, 1}, 0}, true},
        {"turned", {{}, {0, 0}, {1, 1}, 1e-6f}, true},
        {"not a number", {{}, {nan, 0}, {1, 1}, 0}, false},
        {"scale 0", {{}, {0, 0}, {0, 1}, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app = app_with_square();
        const Tile* before = tile_at(app.drawing->document, {0, 0});
        set_tool(app, Tool::Transform);
        OpenDrawing& d = *app.drawing;
        TransformPose pose = c.pose;
        pose.pivot = d.transform->pose.pivot;
        d.transform->pose = pose;
        const uint64_t revision = d.revision;
        end_transform(app, true);
        EXPECT_FALSE(d.transform);
        EXPECT_EQ(workspace(app).tool, Tool::Fill);
        EXPECT_TRUE(d.document.layers[0].visible);
        EXPECT_EQ(d.undo_stack.size(), c.undo_step ? 1u : 0u);
        EXPECT_EQ(d.revision, c.undo_step ? revision + 1 : revision);
        if (!c.undo_step) {
            EXPECT_EQ(tile_at(d.document, {0, 0}), before);  // the very same tile
        }
    }
}

TEST(EndTransform, WholeLayerMovesAndAHiddenLayerStaysHidden) {
    App app = app_with_square();
    set_tool(app, Tool::Transform);
    OpenDrawing& d = *app.drawing;
    d.transform->pose.translation = {100, 50};
    end_transform(app, true);
    EXPECT_EQ(alpha_at(d.document, 125, 85), 255);
    EXPECT_EQ(alpha_at(d.document, 25, 35), 0);
    // Undo gives the layer back without any transform left.
    undo(app, 0.0);
    EXPECT_EQ(alpha_at(d.document, 25, 35), 255);

    for (const bool commit : {false, true}) {
        App hidden = app_with_square();
        hidden.drawing->document.layers[0].visible = false;
        set_tool(hidden, Tool::Transform);
        ASSERT_TRUE(hidden.drawing->transform);
        hidden.drawing->transform->pose.translation = {5, 5};
        end_transform(hidden, commit);
        EXPECT_FALSE(hidden.drawing->document.layers[0].visible) << commit;
    }
}

TEST(EndTransform, ASelectionMovesWithItsPixels) {
    App app = app_with_square();
    Document& doc = app.drawing->document;
    std::vector<uint8_t> mask(512 * 512, 0);
    for (int y = 30; y < 40; ++y) {
        for (int x = 20; x < 25; ++x) mask[size_t(y) * 512 + x] = 255;  // the left half
    }
    set_selection_from_mask(doc, mask);
    const uint64_t id = doc.selection_id;
    set_tool(app, Tool::Transform);
    OpenDrawing& d = *app.drawing;
    ASSERT_TRUE(d.transform && d.transform->lifted);
    // While pending, the layer shows the rest only and stays visible.
    EXPECT_TRUE(doc.layers[0].visible);
    EXPECT_EQ(alpha_at(doc, 22, 35), 0);
    EXPECT_EQ(alpha_at(doc, 27, 35), 255);
    d.transform->pose.translation = {0, 100};
    end_transform(app, true);
    EXPECT_EQ(alpha_at(doc, 22, 135), 255);  // moved
    EXPECT_EQ(alpha_at(doc, 22, 35), 0);     // gone from where it was
    EXPECT_EQ(alpha_at(doc, 27, 35), 255);   // the rest stays
    ASSERT_TRUE(doc.selection);
    EXPECT_NE(doc.selection_id, id);
    EXPECT_EQ(selection_bounds(*doc.selection), (Rect{20, 130, 25, 140}));

    // Cancelled: the layer and the selection exactly as they were.
    undo(app, 0.0);
    const uint64_t id_now = doc.selection_id;
    const Tile* before = tile_at(doc, {0, 0});
    set_tool(app, Tool::Transform);
    d.transform->pose.translation = {0, 100};
    end_transform(app, false);
    EXPECT_EQ(tile_at(doc, {0, 0}), before);
    EXPECT_EQ(doc.selection_id, id_now);

    // Moved off the canvas: no selection is left.
    set_tool(app, Tool::Transform);
    d.transform->pose.translation = {-1000, 0};
    end_transform(app, true);
    EXPECT_FALSE(doc.selection);
}

TEST(PendingTransform, UndoCancelsItAndSavesSeeTheLayerAsBefore) {
    App app = app_with_square();
    layer_action(app, LayerAction::AddLayer);  // an undo step to keep
    app.drawing->document.active = 0;
    set_tool(app, Tool::Transform);
    OpenDrawing& d = *app.drawing;
    d.transform->pose.translation = {50, 0};
    const Document saved = committed_document(d);
    EXPECT_TRUE(saved.layers[0].visible);
    EXPECT_EQ(uint8_t(layer_pixel(saved, 0, 25, 35) >> 24), 255);
    const size_t steps = d.undo_stack.size();
    undo(app, 0.0);
    EXPECT_FALSE(d.transform);
    EXPECT_EQ(d.undo_stack.size(), steps);
    EXPECT_EQ(d.document.layers.size(), 2u);
    EXPECT_EQ(alpha_at(d.document, 25, 35), 255);
}

TEST(TransformBar, FlipsAndResetAreNoUndoSteps) {
    App app = app_with_square();
    set_tool(app, Tool::Transform);
    OpenDrawing& d = *app.drawing;
    d.transform->pose.translation = {3, 4};
    d.transform->pose.rotation = 1;
    const uint64_t revision = d.revision;
    transform_bar_action(app, TransformBarAction::FlipHorizontal);
    EXPECT_EQ(d.transform->pose.scale, (Vec2{-1, 1}));
    transform_bar_action(app, TransformBarAction::FlipHorizontal);
    transform_bar_action(app, TransformBarAction::FlipVertical);
    EXPECT_EQ(d.transform->pose.scale, (Vec2{1, -1}));
    transform_bar_action(app, TransformBarAction::Reset);
    EXPECT_EQ(d.transform->pose, (TransformPose{{25, 35}, {0, 0}, {1, 1}, 0}));
    EXPECT_EQ(d.revision, revision);
    EXPECT_TRUE(d.undo_stack.empty());
    transform_bar_action(app, TransformBarAction::Apply);
    EXPECT_FALSE(d.transform);
    EXPECT_TRUE(d.undo_stack.empty());  // nothing changed
}

}  // namespace
}  // namespace ivelorn
