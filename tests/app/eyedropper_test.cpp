#include "app/workspace/tools/eyedropper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/workspace/workspace.h"
#include "engine/layer_ops.h"
#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

constexpr uint32_t NONE = 0;

uint32_t opaque(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xff000000u;
}

void put(Layer& layer, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Tile& t = layer_tile_mut(layer, x >> 8, y >> 8);
    const size_t i = tile_index(x, y) * 4;
    t.px[i] = r;
    t.px[i + 1] = g;
    t.px[i + 2] = b;
    t.px[i + 3] = a;
}

// A 300 x 200 drawing without paper: layer 0 holds a few premultiplied pixels, layer 1 (active)
// is empty.
Document sample_document() {
    Document doc = document_new(300, 200);
    doc.paper.reset();
    Layer& l = doc.layers[0];
    put(l, 10, 10, 100, 0, 0, 128);    // half-covered dark red
    put(l, 11, 10, 200, 60, 10, 100);  // red above its alpha: capped
    put(l, 299, 20, 0, 0, 255, 255);   // the last column, in the second tile
    put(l, 12, 10, 0, 0, 0, 0);        // a present but clear pixel
    add_layer(doc, "Layer 2");
    return doc;
}

TEST(PickColour, UnpremultipliesFloorsAndRefuses) {
    Document doc = sample_document();
    doc.active = 0;
    const struct {
        float x, y;
        bool layer_only;
        uint32_t want;
    } cases[] = {
        {10.7f, 10.2f, true, opaque(199, 0, 0)},  // (100 x 255 + 64) / 128
        {10.0f, 10.0f, false, opaque(199, 0, 0)},
        {11.0f, 10.0f, true, opaque(255, 153, 26)},
        {299.99f, 20.5f, false, opaque(0, 0, 255)},  // width - 0.01 is the last column
        {-0.5f, 10.0f, true, NONE},                  // floors to -1
        {-0.5f, 10.0f, false, NONE},
        {300.0f, 20.0f, false, NONE},
        {10.0f, 200.0f, false, NONE},
        {12.0f, 10.0f, true, NONE},  // transparent
        {50.0f, 50.0f, false, NONE},
        {std::nanf(""), 10.0f, true, NONE},  // NaN floors to 0: column 0 is empty
        {std::numeric_limits<float>::infinity(), 10.0f, false, NONE},
        {-1e30f, 10.0f, false, NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (c.layer_only ? " layer" : ""));
        EXPECT_EQ(pick_colour(doc, c.x, c.y, c.layer_only), c.want);
    }
}

TEST(PickColour, MergedSeesPaperAndVisibleLayersOnly) {
    Document doc = sample_document();
    doc.paper = Rgb{250, 240, 230};
    // The active layer is empty: only the merged picture has the paper.
    EXPECT_EQ(pick_colour(doc, 50, 50, false), opaque(250, 240, 230));
    EXPECT_EQ(pick_colour(doc, 50, 50, true), NONE);
    // Opaque blue over paper stays blue; a hidden layer is not seen.
    EXPECT_EQ(pick_colour(doc, 299, 20, false), opaque(0, 0, 255));
    doc.layers[0].visible = false;
    EXPECT_EQ(pick_colour(doc, 299, 20, false), opaque(250, 240, 230));
}

TEST(PickColour, FlipBookWithBackgroundReadsTheActiveFrame) {
    Document doc = document_new(64, 64);
    doc.paper.reset();
    add_layer(doc, "Frame 1");
    add_layer(doc, "Frame 2");
    put(doc.layers[1], 5, 5, 255, 0, 0, 255);
    put(doc.layers[2], 5, 5, 0, 255, 0, 255);
    doc.anim = Anim{};
    doc.anim->background = true;
    doc.active = 1;
    EXPECT_EQ(pick_colour(doc, 5, 5, false), opaque(255, 0, 0));
    doc.active = 2;
    EXPECT_EQ(pick_colour(doc, 5, 5, false), opaque(0, 255, 0));
    // The background layer as active still shows frame 1 over it.
    doc.active = 0;
    EXPECT_EQ(pick_colour(doc, 5, 5, false), opaque(255, 0, 0));
}

// A press takes the colour; a drag keeps taking it; transparent places leave it alone.
TEST(Eyedropper, PressAndDragTakeTheColourUnderThePointer) {
    App app;
    app.drawing = open_drawing_new(sample_document(), std::nullopt);
    app.drawing->document.active = 0;
    workspace(app).tool = Tool::Picker;
    app.settings.color = {1, 2, 3};
    // Fits the 300 x 200 canvas into the 800 x 600 view, then finds canvas pixel (10, 10).
    test::run(app, {test::moved(0, 0)});
    ASSERT_TRUE(app.drawing->view);
    const View& v = *app.drawing->view;
    const Vec2 red = canvas_to_screen(v, test::CANVAS_RECT, {10.5f, 10.5f});
    const Vec2 blue = canvas_to_screen(v, test::CANVAS_RECT, {299.5f, 20.5f});
    const Vec2 empty = canvas_to_screen(v, test::CANVAS_RECT, {100.5f, 100.5f});
    test::run(app, {test::moved(empty.x, empty.y), test::button(true, empty.x, empty.y)});
    EXPECT_EQ(app.settings.color, (Rgb{1, 2, 3}));
    test::run(app, {test::moved(red.x, red.y)});
    EXPECT_EQ(app.settings.color, (Rgb{199, 0, 0}));
    test::run(app, {test::moved(blue.x, blue.y), test::button(false, blue.x, blue.y)});
    EXPECT_EQ(app.settings.color, (Rgb{0, 0, 255}));
    // After the release, moving no longer samples.
    test::run(app, {test::moved(red.x, red.y)});
    EXPECT_EQ(app.settings.color, (Rgb{0, 0, 255}));
    EXPECT_TRUE(app.drawing->undo_stack.empty());
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_TRUE(app.settings.recent_colors.empty());
}

// The loupe's vertices: a disc of the colour under the pointer, centred 18 points right of and
// above it, inside a white ring; over nothing the disc is clear.
TEST(Loupe, ShowsTheColourUnderThePointerBesideIt) {
    App app;
    app.drawing = open_drawing_new(sample_document(), std::nullopt);
    app.drawing->document.active = 0;
    test::run(app, {test::moved(0, 0)});
    const View& v = *app.drawing->view;
    const Vec2 blue = canvas_to_screen(v, test::CANVAS_RECT, {299.5f, 20.5f});
    const Vec2 off = canvas_to_screen(v, test::CANVAS_RECT, {-20.0f, 20.5f});
    HeadlessFrame frame;
    for (const bool over_paint : {true, false}) {
        const Vec2 at = over_paint ? blue : off;
        frame.begin();
        ImDrawList* list = frame.list();
        const int first = list->VtxBuffer.Size;
        draw_loupe(app, list, test::CANVAS_RECT, at);
        ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
        bool blue_disc = false, only_white = true;
        for (int i = first; i < list->VtxBuffer.Size; ++i) {
            const ImDrawVert& vx = list->VtxBuffer[i];
            lo = ImVec2(std::min(lo.x, vx.pos.x), std::min(lo.y, vx.pos.y));
            hi = ImVec2(std::max(hi.x, vx.pos.x), std::max(hi.y, vx.pos.y));
            blue_disc |= vx.col == IM_COL32(0, 0, 255, 255);
            only_white &= (vx.col & 0x00ffffffu) == 0x00ffffffu;
        }
        frame.end();
        EXPECT_EQ(blue_disc, over_paint);
        EXPECT_EQ(only_white, !over_paint);  // nothing found: the ring alone
        EXPECT_NEAR((lo.x + hi.x) / 2, at.x + 18, 0.5f);
        EXPECT_NEAR((lo.y + hi.y) / 2, at.y - 18, 0.5f);
        EXPECT_NEAR(hi.x - lo.x, 2 * 12, 1.5f);  // radius 11, the ring 2 points wide
    }
}

}  // namespace
}  // namespace ivelorn
