/*
 * Checks filter adjustments on a layer, from opening one to applying or cancelling it, without a
 * window. The tests build an App with a painted layer, open an adjustment with begin_adjustment,
 * let step_adjustment_preview bring in the preview job's result, and close with end_adjustment,
 * undo or a change of tool. The preview is written into the layer itself, so tile addresses are
 * compared to tell whether tiles were kept, put back or filtered again. The time passed is 0.0
 * throughout, as nothing checked here depends on the clock.
 */
#include "app/workspace/adjustments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "app/app.h"
#include "app/command_table.h"
#include "app/pending_work.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

// A NaN amount must count as a change, even though NaN compares false against a threshold.
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// A 300 x 200 drawing whose layer holds a 20 x 20 mid-grey square at (40, 40).
App app_with_square() {
    App app;
    app.drawing = open_drawing_new(document_new(300, 200), std::nullopt);
    Tile& t = layer_tile_mut(app.drawing->document.layers[0], 0, 0);
    for (int y = 40; y < 60; ++y) {
        for (int x = 40; x < 60; ++x) {
            uint8_t* p = &t.px[tile_index(x, y) * 4];
            // Opaque, so expected colours can be worked out per channel: inverting gives 255 - 10
            // = 245, 255 - 20 = 235 and 255 - 30 = 225.
            p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
        }
    }
    return app;
}

// The address of the first layer's tile, or null when it has none at that key. Equal addresses
// mean the very same tile, which says more than equal pixels: a second filter run could give the
// same picture in a new tile. The pointer owns nothing, so it must not be read once the layer may
// have dropped the tile.
const Tile* tile_at(const App& app, TileKey k = {0, 0}) {
    const TileMap<Tile>& tiles = app.drawing->document.layers[0].tiles;
    const auto it = tiles.find(k);
    return it == tiles.end() ? nullptr : it->second.get();
}

// Runs frames until the preview job of the current values has come back.
void wait_for_preview(App& app) {
    // The step returns false once there is nothing more to wait for. The bound of 2000 rounds of 2
    // ms, at least 4 s, keeps a stuck job from hanging the test. The loop then ends without a
    // failure, and `previewed` or `coarse` tells whether a preview came.
    for (int i = 0; i < 2000 && step_adjustment_preview(app); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The sign follows the rounded number: -0.2 rounds to zero and reads "+0°", while -12 keeps its
// minus. Fractions show as percentages, so 1.5 becomes "150%".
TEST(AdjustValueText, TheDialogsNumbers) {
    const auto row = [](FilterKind kind, size_t i) { return adjust_params(kind)[i]; };
    const struct {
        AdjustParam row;
        float value;
        const char* text;
    } cases[] = {
        {row(FilterKind::GaussianBlur, 0), 8.0f, "8 px"},
        {row(FilterKind::GaussianBlur, 0), 7.6f, "8 px"},
        {row(FilterKind::HueSaturationBrightness, 0), 0.0f, "+0°"},
        {row(FilterKind::HueSaturationBrightness, 0), -0.2f, "+0°"},  // no "-0"
        {row(FilterKind::HueSaturationBrightness, 0), -12.0f, "-12°"},
        {row(FilterKind::HueSaturationBrightness, 1), -0.25f, "-25%"},
        {row(FilterKind::HueSaturationBrightness, 4), 0.5f, "+50%"},
        {row(FilterKind::Sharpen, 0), 1.5f, "150%"},
        {row(FilterKind::Sharpen, 1), 2.0f, "2.0 px"},
        {row(FilterKind::MotionBlur, 1), -90.0f, "-90°"},
        {row(FilterKind::Noise, 0), 0.15f, "15%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adjust_value_text(c.row, c.value), c.text) << c.row.label << " " << c.value;
    }
    EXPECT_EQ(adjust_params(FilterKind::HueSaturationBrightness).size(), 5u);
    EXPECT_EQ(adjust_params(FilterKind::MotionBlur).size(), 2u);
}

TEST(FilterParams, ResetValues) {
    // Neutral does not mean zero throughout: Sharpen keeps 2.0 in p1 and Noise keeps its flag set,
    // since p0 = 0 is enough to make either do nothing.
    const FilterParams sharpen = filter_neutral_params(FilterKind::Sharpen);
    EXPECT_EQ(sharpen.p0, 0.0f);
    EXPECT_EQ(sharpen.p1, 2.0f);
    EXPECT_TRUE(filter_neutral_params(FilterKind::Noise).flag);
    EXPECT_FALSE(filter_neutral_params(FilterKind::HueSaturationBrightness).flag);
    for (const FilterKind k : {FilterKind::GaussianBlur, FilterKind::MotionBlur, FilterKind::Noise,
                               FilterKind::HueSaturationBrightness, FilterKind::Sharpen}) {
        EXPECT_FALSE(filter_changes_picture(filter_neutral_params(k))) << int(k);
        // Hue, saturation and brightness may open at neutral values; the other four kinds must
        // change the picture with the values they start from.
        EXPECT_TRUE(filter_changes_picture(filter_start_params(k)) ||
                    k == FilterKind::HueSaturationBrightness)
            << int(k);
    }
}

// Apply of each kind around its threshold: a change is one undo step with `modified` set; no
// change gives the layer its very tiles back with no step and `modified` as it was.
TEST(EndAdjustment, TheChangeTable) {
    using K = FilterKind;
    // Gaussian blur counts as a change from p0 = 0.5 (0.4 does not) and motion blur from 1.0 (0.99
    // does not, even with an angle set). The other kinds count small steps away from neutral, such
    // as -0.01 in p4. Fields not named keep their defaults.
    const struct {
        FilterParams params;
        bool change;
    } cases[] = {
        {{.kind = K::GaussianBlur, .p0 = 0.4f}, false},
        {{.kind = K::GaussianBlur, .p0 = 0.5f}, true},
        {{.kind = K::GaussianBlur, .p0 = NAN_F}, true},
        {{.kind = K::MotionBlur, .p0 = 0.99f, .p1 = 45}, false},
        {{.kind = K::MotionBlur, .p0 = 1.0f}, true},
        {{.kind = K::Sharpen, .p0 = 0.0f, .p1 = 2}, false},
        {{.kind = K::Sharpen, .p0 = 0.01f, .p1 = 2}, true},
        {{.kind = K::Noise, .flag = true, .p0 = 0.0f}, false},
        {{.kind = K::Noise, .flag = false, .p0 = 0.1f}, true},
        {{.kind = K::HueSaturationBrightness}, false},
        {{.kind = K::HueSaturationBrightness, .flag = true}, true},
        {{.kind = K::HueSaturationBrightness, .p4 = -0.01f}, true},
        {{.kind = K::HueSaturationBrightness, .p2 = NAN_F}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.params.kind) << " p0 " << c.params.p0);
        // A new App for each row, so that the undo count starts at 0 and one row's change cannot
        // reach the next.
        App app = app_with_square();
        const Tile* before = tile_at(app);
        begin_adjustment(app, c.params, 0.0);
        // The adjustment opens even when its values change nothing; whether there is a step to
        // record shows at Apply.
        ASSERT_TRUE(app.drawing->adjustment);
        end_adjustment(app, true);
        const OpenDrawing& d = *app.drawing;
        EXPECT_FALSE(d.adjustment);
        EXPECT_EQ(d.undo_stack.size(), c.change ? 1u : 0u);
        EXPECT_EQ(d.modified, c.change);
        if (!c.change) {
            EXPECT_EQ(tile_at(app), before);
        }
    }
}

TEST(BeginAdjustment, RefusesLockedAndEmptyLayersAndKeepsTheSheet) {
    for (const bool locked : {true, false}) {
        App app = app_with_square();
        Layer& layer = app.drawing->document.layers[0];
        if (locked) {
            // The locked layer still holds its square and the emptied one is not locked, so each
            // refusal has a single cause and its own message.
            layer.locked = true;
        } else {
            layer.tiles.clear();
        }
        workspace(app).popup = Popup::Adjustments;
        begin_adjustment(app, filter_start_params(FilterKind::GaussianBlur), 0.0);
        EXPECT_FALSE(app.drawing->adjustment);
        EXPECT_EQ(workspace(app).popup, Popup::Adjustments);
        ASSERT_TRUE(app.status.text);
        EXPECT_EQ(*app.status.text, locked ? "This layer is locked." : "This layer is empty.");
    }
    // A second one cannot start while one is pending.
    App app = app_with_square();
    workspace(app).popup = Popup::Adjustments;
    begin_adjustment(app, filter_start_params(FilterKind::Sharpen), 0.0);
    // A start that succeeds closes the sheet, unlike the refusals above.
    EXPECT_EQ(workspace(app).popup, Popup::None);
    begin_adjustment(app, filter_start_params(FilterKind::Noise), 0.0);
    EXPECT_EQ(app.drawing->adjustment->params.kind, FilterKind::Sharpen);
}

TEST(AdjustmentPreview, ShowsInTheLayerAndCancelRestoresIt) {
    App app = app_with_square();
    const Tile* before = tile_at(app);
    begin_adjustment(app, {.kind = FilterKind::HueSaturationBrightness, .flag = true}, 0.0);
    wait_for_preview(app);
    OpenDrawing& d = *app.drawing;
    // If no preview had arrived, the original tile would still be in place and the cancel checks
    // below would pass without anything having been restored.
    ASSERT_TRUE(d.adjustment->previewed);
    // Alpha is in the top byte and red in the lowest: 0xe1 = 225 is blue, 0xeb = 235 green and
    // 0xf5 = 245 red.
    EXPECT_EQ(layer_pixel(d.document, 0, 50, 50), 0xffe1ebf5u);  // (245, 235, 225) shown
    // A save now writes the pixels from before the preview.
    EXPECT_EQ(committed_document(d).layers[0].tiles.at({0, 0}).get(), before);
    // Undo cancels instead of undoing, with the stack as it was.
    undo(app, 0.0);
    EXPECT_FALSE(d.adjustment);
    EXPECT_EQ(tile_at(app), before);
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_FALSE(d.modified);
}

TEST(AdjustmentPreview, ApplyReusesAPreviewOfTheSameValuesOnly) {
    App app = app_with_square();
    begin_adjustment(app, {.kind = FilterKind::GaussianBlur, .p0 = 3}, 0.0);
    wait_for_preview(app);
    const Tile* previewed = tile_at(app);
    end_adjustment(app, true);
    EXPECT_EQ(tile_at(app), previewed);  // the preview itself, not a second run
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);

    // The values changed after the preview: Apply filters with the new ones.
    App other = app_with_square();
    begin_adjustment(other, {.kind = FilterKind::HueSaturationBrightness, .flag = true}, 0.0);
    wait_for_preview(other);
    // No step runs after these two lines, so the layer still shows the inverted preview when Apply
    // comes. Keeping that preview would leave (245, 235, 225) instead of black.
    other.drawing->adjustment->params.flag = false;
    other.drawing->adjustment->params.p2 = -1.0f;  // brightness all the way down
    end_adjustment(other, true);
    // The mask drops alpha and leaves the three colour channels.
    EXPECT_EQ(layer_pixel(other.drawing->document, 0, 50, 50) & 0xffffffu, 0u);
}

// While a slider is held over a large layer the preview is coarse and Apply cannot keep it; let
// go, and the exact picture follows.
TEST(AdjustmentPreview, CoarseWhileDraggingThenExact) {
    App app;
    app.drawing = open_drawing_new(document_new(2048, 2048), std::nullopt);
    // Twenty-five full tiles make the layer large enough for a coarse preview. The rest stays
    // empty, which gives the blur an edge to soften.
    for (int32_t ty = 0; ty < 5; ++ty) {
        for (int32_t tx = 0; tx < 5; ++tx) {
            Tile& t = layer_tile_mut(app.drawing->document.layers[0], tx, ty);
            for (size_t i = 0; i < TILE_PIXELS; ++i) {
                t.px[i * 4] = 200, t.px[i * 4 + 1] = 100, t.px[i * 4 + 2] = 0,
                         t.px[i * 4 + 3] = 255;
            }
        }
    }
    const Document& doc = app.drawing->document;
    begin_adjustment(app, {.kind = FilterKind::GaussianBlur, .p0 = 8}, 0.0);
    // Refers into the drawing's adjustment, which end_adjustment removes, so it must not be used
    // after Apply.
    AdjustmentPreview& a = *app.drawing->adjustment;
    // Set before the first step, so that the first preview is already made as one under a held
    // slider.
    a.dragging = true;
    wait_for_preview(app);
    EXPECT_TRUE(a.coarse);
    EXPECT_FALSE(a.previewed);
    EXPECT_EQ(layer_pixel(doc, 0, 600, 600), 0xff0064c8u);  // the inside keeps its colour
    // The point lies at the right rim of the painted block, where the blur mixes opaque pixels
    // with empty ones. The wide limits accept a coarse result but neither a hard edge (255) nor an
    // empty one (0).
    const uint32_t edge = layer_pixel(doc, 0, 1279, 600) >> 24;
    EXPECT_GT(edge, 60u);
    EXPECT_LT(edge, 230u);  // the edge is soft
    a.dragging = false;
    wait_for_preview(app);
    ASSERT_TRUE(a.previewed);
    EXPECT_FALSE(a.coarse);
    // A tile from the last painted column; Apply must keep this exact preview tile instead of
    // filtering again.
    const Tile* exact = tile_at(app, {4, 2});
    end_adjustment(app, true);
    EXPECT_EQ(tile_at(app, {4, 2}), exact);
}

TEST(ApplyFilterWithUndo, InvertIsOneStepAndNothingWhileWorkIsPending) {
    App app = app_with_square();
    // Nothing to wait for here: the layer is already filtered when the call returns.
    apply_filter_with_undo(app, {.kind = FilterKind::HueSaturationBrightness, .flag = true}, 0.0);
    EXPECT_EQ(layer_pixel(app.drawing->document, 0, 50, 50), 0xffe1ebf5u);
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    begin_adjustment(app, filter_start_params(FilterKind::GaussianBlur), 0.0);
    // Refused while the blur is pending. Had it run, the undo count would be 2.
    apply_filter_with_undo(app, {.kind = FilterKind::HueSaturationBrightness, .flag = true}, 0.0);
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    // Changing the tool commits the pending adjustment.
    set_tool(app, Tool::Eraser);
    EXPECT_FALSE(app.drawing->adjustment);
    // The invert's step plus the committed blur, whose start values do change the picture.
    EXPECT_EQ(app.drawing->undo_stack.size(), 2u);
}

}  // namespace
}  // namespace ivelorn
