#include "app/workspace/tools/gradient.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/workspace.h"
#include "engine/selection.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

App app_with_drawing(uint32_t w = 600, uint32_t h = 300) {
    App app;
    app.drawing = open_drawing_new(document_new(w, h), std::nullopt);
    workspace(app).tool = Tool::Fill;
    app.settings.fill_mode = FillMode::LinearGradient;
    app.settings.color = {10, 20, 30};
    return app;
}

ToolPress press_at(Vec2 at) {
    ToolPress p;
    p.at = at;
    return p;
}

ToolDrag drag_to(Vec2 at) {
    ToolDrag d;
    d.at = at;
    return d;
}

TEST(GradientFill, CoversTheSelectionTilesOnlyOrTheWholeCanvas) {
    App app = app_with_drawing();
    Document& doc = app.drawing->document;
    const Stroke all = gradient_fill(doc, {1, 2, 3}, {0, 0}, {600, 0}, false);
    EXPECT_EQ(all.coverage.size(), 6u);  // 3 x 2 tiles
    EXPECT_EQ(all.touched.size(), 6u);
    EXPECT_EQ(all.colour, (Rgb{1, 2, 3}));
    EXPECT_FALSE(all.selection);
    EXPECT_EQ(all.brush.opacity, 1.0f);

    std::vector<uint8_t> mask(600 * 300, 0);
    mask[size_t(10) * 600 + 300] = 255;  // one pixel in tile (1, 0)
    set_selection_from_mask(doc, mask);
    doc.layers[0].alpha_lock = true;
    const Stroke inside = gradient_fill(doc, {1, 2, 3}, {0, 0}, {600, 0}, true);
    ASSERT_EQ(inside.coverage.size(), 1u);
    EXPECT_TRUE(inside.coverage.contains({1, 0}));
    EXPECT_TRUE(inside.selection);
    EXPECT_TRUE(inside.alpha_lock);
}

TEST(GradientFill, AZeroLengthDragStillGivesAStroke) {
    App app = app_with_drawing(100, 100);
    const Stroke s = gradient_fill(app.drawing->document, {}, {50, 50}, {50, 50}, true);
    ASSERT_EQ(s.coverage.size(), 1u);
    for (const uint16_t v : s.coverage.at({0, 0})->v) EXPECT_LE(v, 65535);  // no NaN garbage
}

// Moves only record the end. The first frame after a move makes the live stroke, which holds no
// coverage while the pointer moves (the preview shows the gradient, so no canvas tile is
// composited again), and the release paints the whole gradient where the pointer ended, even
// when no frame ran after the last move.
TEST(GradientDrag, TheReleaseWritesTheWholeGradientForTheLastPoint) {
    App app = app_with_drawing();
    OpenDrawing& d = *app.drawing;
    gradient_press(app, press_at({10, 10}));
    EXPECT_EQ(d.undo_stack.size(), 1u);
    gradient_drag(app, drag_to({100, 10}));
    gradient_drag(app, drag_to({200, 10}));
    EXPECT_FALSE(live_stroke(d.canvas_input->gesture));
    gradient_frame(app);
    ASSERT_TRUE(live_stroke(d.canvas_input->gesture));
    EXPECT_TRUE(live_stroke(d.canvas_input->gesture)->coverage.empty());
    EXPECT_TRUE(live_stroke(d.canvas_input->gesture)->touched.empty());
    EXPECT_EQ(live_stroke(d.canvas_input->gesture)->colour, (Rgb{10, 20, 30}));

    gradient_drag(app, drag_to({400, 10}));
    gradient_release(app, {});
    EXPECT_FALSE(live_stroke(d.canvas_input->gesture));
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_TRUE(d.modified);

    // The same pixels as the gradient from the press to the last point, written at once.
    Layer expected = d.undo_stack.back().layers[0];
    Stroke s = gradient_fill(d.undo_stack.back(), {10, 20, 30}, {10, 10}, {400, 10}, false);
    commit_stroke(s, expected);
    EXPECT_EQ(expected.tiles.size(), 6u);
    for (const auto& [key, tile] : expected.tiles) {
        EXPECT_EQ(d.document.layers[0].tiles.at(key)->px, tile->px) << key.tx << "," << key.ty;
    }
    EXPECT_EQ(app.settings.recent_colors.front(), (Rgb{10, 20, 30}));
}

TEST(GradientDrag, APressWithoutAMoveLeavesNoUndoStep) {
    App app = app_with_drawing();
    gradient_press(app, press_at({10, 10}));
    gradient_frame(app);
    gradient_release(app, {});
    EXPECT_TRUE(app.drawing->undo_stack.empty());
    EXPECT_FALSE(app.drawing->modified);
}

}  // namespace
}  // namespace ivelorn
