/*
 * Applies layer commands, brush lookup and point strokes to an App built in memory, then reads the
 * results from its open drawing. An accepted command must leave one undo snapshot, the modified
 * flag and one more revision, while a refused one leaves the undo stack empty. Commands that refit
 * also drop the drawing's view, so the tests give it one beforehand.
 */
#include "app/layer_actions.h"

#include <gtest/gtest.h>

#include "app/canvas_test_util.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/brush.h"
#include "app/workspace/tools/tool_settings.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

App app_with(uint32_t w, uint32_t h) {
    App app;
    app.drawing = open_drawing_new(document_new(w, h), std::nullopt);
    // The view must exist before the command runs, or a null view afterwards would prove nothing
    // about refitting.
    app.drawing->view = std::make_unique<View>();
    return app;
}

// The drawing has a single layer, so there is none to merge with or move past, and deleting it
// would leave the drawing without layers.
TEST(LayerAction, RefusedConditionsAddNoUndoStep) {
    const LayerAction refused[] = {LayerAction::Delete, LayerAction::MergeDown,
                                   LayerAction::MoveDown, LayerAction::MoveUp};
    for (LayerAction a : refused) {
        App app = app_with(300, 200);
        layer_action(app, a);
        EXPECT_TRUE(app.drawing->undo_stack.empty()) << int(a);
        EXPECT_FALSE(app.drawing->modified);
    }
}

TEST(LayerAction, CommandsMakeOneUndoStepAndRefitOnlyWhenTheyShouldFit) {
    const struct {
        LayerAction action;
        bool refit;
    } cases[] = {{LayerAction::AddLayer, false},       {LayerAction::FlipHorizontal, false},
                 {LayerAction::RotateClockwise, true}, {LayerAction::CropToSelection, true},
                 {LayerAction::Flatten, false},        {LayerAction::ClearLayer, false}};
    for (const auto& c : cases) {
        // Each case gets a new drawing, so the expected stack size of 1 counts this action alone.
        App app = app_with(300, 200);
        const uint64_t rev = app.drawing->revision;
        layer_action(app, c.action);
        const OpenDrawing& d = *app.drawing;
        EXPECT_EQ(d.undo_stack.size(), 1u) << int(c.action);
        EXPECT_TRUE(d.modified);
        EXPECT_EQ(d.revision, rev + 1);
        // A refit shows as a null view. Cropping counts as one even here, where there is no
        // selection and the size stays 300 x 200.
        EXPECT_EQ(d.view != nullptr, !c.refit) << int(c.action);
    }
    App app = app_with(300, 200);
    layer_action(app, LayerAction::RotateClockwise);
    EXPECT_EQ(app.drawing->document.width, 200u);
    EXPECT_EQ(app.drawing->document.height, 300u);
    // Crop of empty layers without a selection keeps the size.
    layer_action(app, LayerAction::CropToSelection);
    EXPECT_EQ(app.drawing->document.width, 200u);
}

TEST(LayerAction, NothingWhileAStrokeIsLive) {
    App app = app_with(300, 200);
    test::start_fake_stroke(*app.drawing, stroke_new(Brush{}, Rgb{}, false, false, 300, 200));
    layer_action(app, LayerAction::AddLayer);
    EXPECT_EQ(app.drawing->document.layers.size(), 1u);
    EXPECT_TRUE(app.drawing->undo_stack.empty());
}

TEST(LayerAction, ClearLayerClearsALockedLayer) {
    App app = app_with(300, 200);
    Layer& l = app.drawing->document.layers[0];
    l.locked = true;
    // Writing one alpha byte creates the tile, which gives the command something to remove.
    // Clearing drops the tiles from the map instead of leaving zeroed ones.
    layer_tile_mut(l, 0, 0).px[3] = 255;
    layer_action(app, LayerAction::ClearLayer);
    EXPECT_TRUE(app.drawing->document.layers[0].tiles.empty());
}

TEST(ActiveBrush, ByTool) {
    App app;
    app.settings.eraser_size = 33;
    app.settings.eraser_opacity = 0.4f;
    workspace(app).tool = Tool::Eraser;
    Brush e = active_brush(app);
    // The eraser is a mix: size and opacity come from its own settings, hardness and spacing from
    // the preset that settings.eraser points to.
    const Brush& preset = app.settings.brushes[app.settings.eraser];
    EXPECT_EQ(e.size, 33);
    EXPECT_EQ(e.opacity, 0.4f);
    EXPECT_EQ(e.hardness, preset.hardness);
    EXPECT_EQ(e.spacing, preset.spacing);
    workspace(app).tool = Tool::Smudge;
    EXPECT_EQ(active_brush(app).hardness, 0.3f);
    EXPECT_EQ(active_brush(app).flow_pressure, 0.6f);
    workspace(app).tool = Tool::Retouch;
    EXPECT_EQ(active_brush(app).hardness, 0.8f);
    EXPECT_EQ(active_brush(app).size_pressure, 0.7f);
    for (Tool t : {Tool::Fill, Tool::Select, Tool::Transform}) {
        workspace(app).tool = t;
        EXPECT_EQ(active_brush(app), app.settings.brushes[app.settings.brush]);
        // Comparing addresses proves that the caller gets the stored setting itself, so a write
        // through the reference changes the brush and not a copy.
        EXPECT_EQ(&active_tool_size(app), &app.settings.brushes[app.settings.brush].size);
    }
    workspace(app).tool = Tool::Eraser;
    EXPECT_EQ(&active_tool_size(app), &app.settings.eraser_size);
}

TEST(PaintStrokePoints, OneUndoStepEvenOnAHiddenLayer) {
    App app = app_with(300, 200);
    app.drawing->document.layers[0].visible = false;
    const StrokeSample samples[] = {{10, 10, 1}, {100, 50, 1}};
    paint_stroke_points(app, samples);
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    EXPECT_FALSE(app.drawing->document.layers[0].tiles.empty());
    EXPECT_FALSE(app.drawing->tile_cache->dirty.empty());
    EXPECT_TRUE(app.drawing->modified);
}

}  // namespace
}  // namespace ivelorn
