/*
 * Checks how a new canvas size is worked out and applied. keep_proportions adjusts the numbers in
 * the dialog's state, and apply_canvas_size then turns such a state into one undoable change of
 * the document, or refuses while a stroke is live. The drawings have one opaque tile in the
 * top-left corner, so reading alpha at its edge shows where the old pixels went. The last test
 * opens the dialog through a QA command.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/command_table.h"
#include "app/canvas_test_util.h"
#include "app/qa/commands.h"
#include "app/workspace/canvas_size_dialog.h"
#include "app/workspace/workspace.h"
#include "engine/layer_ops.h"
#include "qa_fake_host.h"

namespace ivelorn {
namespace {

TEST(CanvasSize, KeepProportionsTable) {
    // The side that was not edited follows the canvas ratio: width 1500 on a 1000 x 500 canvas
    // gives 1500 * 500 / 1000 = 750. The result is held to 1..16384.
    const struct {
        uint32_t canvas_w, canvas_h;
        uint32_t width, height;
        bool width_changed, height_changed;
        uint32_t want_w, want_h;
    } cases[] = {
        {1000, 500, 1500, 500, true, false, 1500, 750},
        {1000, 500, 1000, 1, false, true, 2, 1},
        {1000, 500, 1500, 9, true, true, 1500, 750},          // both changed: the width counts
        {3, 16384, 16384, 16384, true, false, 16384, 16384},  // clamped
        {1000, 1, 1, 1, true, false, 1, 1},                   // 0.001 becomes 1, never 0
        {1000, 3, 500, 3, true, false, 500, 2},               // 1.5 rounds away from zero
        {7, 5, 7, 5, false, false, 7, 5},                     // nothing changed
    };
    for (const auto& c : cases) {
        CanvasSizeState s{c.width, c.height, false, true};
        keep_proportions(s, c.width_changed, c.height_changed, c.canvas_w, c.canvas_h);
        EXPECT_EQ(s.width, c.want_w) << c.canvas_w << "x" << c.canvas_h << " " << c.width;
        EXPECT_EQ(s.height, c.want_h) << c.canvas_w << "x" << c.canvas_h << " " << c.width;
    }
    // With the last flag off the height stays at 500, although the width was changed.
    CanvasSizeState off{1500, 500, false, false};
    keep_proportions(off, true, false, 1000, 500);
    EXPECT_EQ(off.height, 500u);
}

App app_with(uint32_t w, uint32_t h) {
    App app;
    Document doc = document_new(w, h);
    layer_tile_mut(doc.layers[0], 0, 0).px.fill(255);  // the top-left tile opaque white
    app.drawing = open_drawing_new(std::move(doc), std::nullopt);
    // A view is set so that the tests can tell a view that was dropped from one that was kept.
    app.drawing->view = std::make_unique<View>();
    return app;
}

uint8_t alpha_at(const App& app, int32_t x, int32_t y) {
    // Alpha is the top byte of the packed pixel.
    return uint8_t(layer_pixel(app.drawing->document, 0, x, y) >> 24);
}

TEST(CanvasSize, OffsetsTruncateTowardZero) {
    const struct {
        uint32_t side;
        int32_t moved;  // where the old pixel (0, 0) went
    } cases[] = {{1001, 0}, {1002, 1}, {997, -1}, {998, -1}};
    // The shift is half the growth without its fraction: 1 / 2 is 0 and -3 / 2 is -1. Rounding
    // down would give -2 for 997 and move the picture one pixel too far.
    for (const auto& c : cases) {
        App app = app_with(1000, 1000);
        ASSERT_TRUE(apply_canvas_size(app, {c.side, c.side, false, true}));
        EXPECT_EQ(app.drawing->document.width, c.side);
        const int32_t x = 255 + c.moved;  // the last opaque column of the old first tile
        EXPECT_EQ(alpha_at(app, x, 10), 255) << c.side;
        EXPECT_EQ(alpha_at(app, x + 1, 10), 0) << c.side;
    }
}

TEST(CanvasSize, ApplyIsOneUndoStepWithAFit) {
    App app = app_with(300, 200);
    OpenDrawing& d = *app.drawing;
    // Even an empty selection counts as set, which is enough to see that the resize drops it.
    d.document.selection = TileMap<MaskTile>{};
    ASSERT_TRUE(apply_canvas_size(app, {600, 100, true, false}));
    EXPECT_EQ(d.document.width, 600u);
    EXPECT_EQ(d.document.height, 100u);
    EXPECT_FALSE(d.document.selection);
    EXPECT_FALSE(d.view);  // a fit is asked for
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(d.revision, 2u);
    ASSERT_EQ(d.undo_stack.size(), 1u);
    undo(app, 0.0);
    EXPECT_EQ(d.document.width, 300u);
    EXPECT_EQ(d.document.height, 200u);
    EXPECT_EQ(alpha_at(app, 10, 10), 255);
}

TEST(CanvasSize, TheSameSizeChangesNothing) {
    App app = app_with(300, 200);
    // The call reports success, because nothing stands in the way, but takes no snapshot and keeps
    // the view.
    ASSERT_TRUE(apply_canvas_size(app, {300, 200, true, true}));
    EXPECT_TRUE(app.drawing->undo_stack.empty());
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_TRUE(app.drawing->view);
}

TEST(CanvasSize, ApplyWaitsForALiveStroke) {
    App app = app_with(300, 200);
    test::start_fake_stroke(*app.drawing, stroke_new(Brush{}, Rgb{}, false, false, 300, 200));
    // False means not applied yet: the same request succeeds below once the gesture is gone.
    EXPECT_FALSE(apply_canvas_size(app, {400, 400, false, true}));
    EXPECT_EQ(app.drawing->document.width, 300u);
    app.drawing->canvas_input->gesture = std::monostate{};
    EXPECT_TRUE(apply_canvas_size(app, {400, 400, false, true}));
    EXPECT_EQ(app.drawing->document.width, 400u);
}

TEST(CanvasSize, QaWordOpensTheDialogAsTheMenuDoes) {
    App app = app_with(300, 200);
    // A popup is left open first, to see that opening the dialog closes it.
    workspace(app).popup = Popup::Layers;
    test::FakeQaHost host;
    run_qa_command(app, host, "canvasdialog");
    ASSERT_TRUE(workspace(app).canvas_size_state);
    EXPECT_EQ(workspace(app).canvas_size_state->width, 300u);
    EXPECT_EQ(workspace(app).canvas_size_state->height, 200u);
    EXPECT_TRUE(workspace(app).canvas_size_state->keep_proportions);
    EXPECT_FALSE(workspace(app).canvas_size_state->resize_picture);
    EXPECT_EQ(workspace(app).popup, Popup::None);
    // With no drawing open there is no size to show, so the command must not open the dialog.
    App home;
    run_qa_command(home, host, "canvasdialog");
    EXPECT_FALSE(workspace(home).canvas_size_state);
}

}  // namespace
}  // namespace ivelorn
