#include "app/workspace/gradient_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/shrink_tiles.h"
#include "app/workspace/tools/gradient.h"
#include "app/workspace/workspace.h"
#include "engine/layer_ops.h"
#include "engine/selection.h"

namespace ivelorn {
namespace {

constexpr ViewRect RECT{0, 0, 800, 600};

// Keeps the pixels of every texture, by id.
struct PixelTextures final : TextureService {
    uint64_t next = 1;
    std::map<uint64_t, std::vector<uint8_t>> live;
    int uploads = 0;
    uint64_t create(const std::string&, uint32_t w, uint32_t h, const uint8_t* px) override {
        ++uploads;
        live[next].assign(px, px + size_t(w) * h * 4);
        return next++;
    }
    void update(uint64_t id, uint32_t w, uint32_t h, const uint8_t* px) override {
        ++uploads;
        live.at(id).assign(px, px + size_t(w) * h * 4);
    }
    void release(uint64_t id) override { EXPECT_EQ(live.erase(id), 1u); }
};

// A drawing with something under the gradient: a noisy opaque bottom layer, a Multiply layer
// over part of it and the active layer half covered, alpha-locked.
Document layered(uint32_t w, uint32_t h) {
    Document doc = document_new(w, h);
    add_layer(doc, "Multiply");
    add_layer(doc, "Top");
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* a = &layer_tile_mut(doc.layers[0], int32_t(x) >> 8, int32_t(y) >> 8)
                              .px[tile_index(int32_t(x), int32_t(y)) * 4];
            a[0] = uint8_t(x * 7 + y * 3);
            a[1] = uint8_t(x ^ y);
            a[2] = 90;
            a[3] = 255;
            if (x < w / 3) {
                uint8_t* m = &layer_tile_mut(doc.layers[1], int32_t(x) >> 8, int32_t(y) >> 8)
                                  .px[tile_index(int32_t(x), int32_t(y)) * 4];
                m[0] = m[1] = m[2] = m[3] = 200;
            }
            if (y < h / 2) {
                uint8_t* t = &layer_tile_mut(doc.layers[2], int32_t(x) >> 8, int32_t(y) >> 8)
                                  .px[tile_index(int32_t(x), int32_t(y)) * 4];
                t[0] = t[3] = 128;
            }
        }
    }
    doc.layers[1].blend = BlendMode::Multiply;
    doc.layers[2].alpha_lock = true;
    doc.active = 2;
    return doc;
}

struct Drag {
    App app;
    std::shared_ptr<PixelTextures> gpu = std::make_shared<PixelTextures>();

    Drag(Document doc, float zoom, FillMode mode = FillMode::LinearGradient) {
        const uint32_t w = doc.width, h = doc.height;
        app.drawing = open_drawing_new(std::move(doc), std::nullopt);
        workspace(app).tool = Tool::Fill;
        app.settings.fill_mode = mode;
        app.settings.color = {250, 40, 10};
        View v;
        v.pan = {float(w) / 2, float(h) / 2};
        v.zoom = zoom;
        app.drawing->view = std::make_unique<View>(v);
    }
    void press(Vec2 at) {
        ToolPress p;
        p.at = at;
        gradient_press(app, p);
    }
    // A move and the frame that follows it.
    void move(Vec2 at, const ViewRect& rect = RECT) {
        ToolDrag d;
        d.at = at;
        gradient_drag(app, d);
        gradient_frame(app);
        update_gradient_preview(app, rect, gpu);
    }
    const GradientPreview& preview() const { return *app.drawing->gradient_preview; }
    const std::vector<uint8_t>& picture(TileKey key) const {
        return gpu->live.at(preview().textures.textures.at(key).id);
    }
};

TEST(PreviewScale, NearestPowerOfTwoToTheScreensGrain) {
    const struct {
        float zoom;
        uint32_t scale;
    } cases[] = {{64, 1},    {1, 1},     {0.75f, 1},  {0.7f, 2}, {0.5f, 2},  {0.4f, 2},
                 {0.35f, 4}, {0.25f, 4}, {0.02f, 64}, {0.0f, 1}, {-1.0f, 1}, {std::nanf(""), 1}};
    for (const auto& c : cases) EXPECT_EQ(preview_scale(c.zoom), c.scale) << c.zoom;
}

TEST(PreviewTilesOnScreen, OnlyTheTilesTheRectangleMeets) {
    View v;
    v.pan = {1024, 1024};
    // Zoom 1: an 800 x 600 window over the middle of 2048 x 2048 shows x 624..1424, y 724..1324.
    EXPECT_EQ(preview_tiles_on_screen(v, RECT, 2048, 2048, 1), (std::vector<TileKey>{{2, 2},
                                                                                     {3, 2},
                                                                                     {4, 2},
                                                                                     {5, 2},
                                                                                     {2, 3},
                                                                                     {3, 3},
                                                                                     {4, 3},
                                                                                     {5, 3},
                                                                                     {2, 4},
                                                                                     {3, 4},
                                                                                     {4, 4},
                                                                                     {5, 4},
                                                                                     {2, 5},
                                                                                     {3, 5},
                                                                                     {4, 5},
                                                                                     {5, 5}}));
    // Shrunk by 8 the whole drawing is one preview tile.
    v.zoom = 0.125f;
    EXPECT_EQ(preview_tiles_on_screen(v, RECT, 2048, 2048, 8), (std::vector<TileKey>{{0, 0}}));
    // A drawing off the screen has none.
    v.zoom = 1;
    v.pan = {-5000, 0};
    EXPECT_TRUE(preview_tiles_on_screen(v, RECT, 2048, 2048, 1).empty());
}

// At zoom 1 the preview is no approximation: every tile on screen is exactly the picture the
// canvas showed of the whole gradient stroke, with blend modes, selection and alpha lock.
TEST(GradientPreview, AtFullSizeShowsExactlyTheCanvasPictureOfTheOnScreenTiles) {
    for (const FillMode mode : {FillMode::LinearGradient, FillMode::RadialGradient}) {
        Document doc = layered(1300, 1100);
        std::vector<uint8_t> mask(size_t(1300) * 1100, 0);
        for (size_t y = 100; y < 1000; ++y) {
            for (size_t x = 300; x < 1200; ++x) mask[y * 1300 + x] = uint8_t(x + y);
        }
        set_selection_from_mask(doc, mask);
        Drag drag(std::move(doc), 1.0f, mode);
        drag.press({400, 500});
        drag.move({900, 700});
        const GradientPreview& p = drag.preview();
        const Document& d = drag.app.drawing->document;
        EXPECT_EQ(p.scale, 1u);
        const std::vector<TileKey> on_screen =
            preview_tiles_on_screen(*drag.app.drawing->view, RECT, 1300, 1100, 1);
        EXPECT_EQ(p.shown.size(), on_screen.size());
        EXPECT_LT(on_screen.size(), canvas_tile_keys(1300, 1100).size());

        const Stroke whole = gradient_fill(d, {250, 40, 10}, {400, 500}, {900, 700},
                                           mode == FillMode::RadialGradient);
        for (const TileKey k : on_screen) {
            const TilePixels want = render_tile(d, k, &whole, p.frame, p.onion, 0);
            EXPECT_EQ(drag.picture(k), std::vector<uint8_t>(want.px.begin(), want.px.end()))
                << k.tx << "," << k.ty;
        }
    }
}

// Shrunk, the preview is the canvas at its level of detail, give or take a little rounding
// where the coverage bends within a block.
TEST(GradientPreview, ShrunkItIsCloseToTheCanvasPictureAtItsLevel) {
    Document doc = document_new(1024, 1024);
    doc.paper = Rgb{255, 255, 255};
    Drag drag(std::move(doc), 0.25f);
    drag.press({100, 200});
    drag.move({900, 600});
    const GradientPreview& p = drag.preview();
    ASSERT_EQ(p.scale, 4u);
    ASSERT_EQ(p.shown.size(), 1u);  // 1024 / 4 = 256: one preview tile
    const Document& d = drag.app.drawing->document;
    const Stroke whole = gradient_fill(d, {250, 40, 10}, {100, 200}, {900, 600}, false);
    const std::vector<uint8_t>& got = drag.picture({0, 0});
    int worst = 0;
    for (const TileKey k : canvas_tile_keys(1024, 1024)) {
        const TilePixels want = render_tile(d, k, &whole, p.frame, p.onion, 2);  // 1 / 4
        for (uint32_t y = 0; y < want.height; ++y) {
            for (uint32_t x = 0; x < want.width; ++x) {
                const size_t at = (size_t(k.ty * 64 + int32_t(y)) * 256 + size_t(k.tx) * 64 + x);
                for (int c = 0; c < 4; ++c) {
                    worst = std::max(worst, std::abs(int(got[at * 4 + size_t(c)]) -
                                                     int(want.px[(y * 64 + x) * 4 + size_t(c)])));
                }
            }
        }
    }
    EXPECT_LE(worst, 2);
}

// The drag's frames composite no canvas tile; the press's frame shrinks the drawing on screen
// and shows nothing yet; the preview renders the tiles on screen when the gradient changes, the
// newcomers when the view moves, nothing when neither does; the release writes the gradient and the
// preview goes.
TEST(GradientPreview, RendersOnlyWhatChangedOnScreenAndGoesAtTheRelease) {
    Drag drag(layered(2048, 2048), 1.0f);
    OpenDrawing& d = *drag.app.drawing;
    d.tile_cache->dirty.clear();
    drag.press({1000, 1000});
    update_gradient_preview(drag.app, RECT, drag.gpu);  // the press's frame: shrunk, not shown
    EXPECT_EQ(drag.preview().shrunk.size(), 16u);
    EXPECT_TRUE(drag.preview().shown.empty());
    EXPECT_EQ(drag.gpu->uploads, 0);
    drag.move({1100, 1000});
    const size_t on_screen = drag.preview().shown.size();
    EXPECT_EQ(on_screen, 16u);
    EXPECT_EQ(drag.gpu->uploads, 16);
    EXPECT_TRUE(live_stroke(d.canvas_input->gesture)->touched.empty());  // no canvas tile to redraw

    update_gradient_preview(drag.app, RECT, drag.gpu);  // a frame without a move
    EXPECT_EQ(drag.gpu->uploads, 16);
    drag.move({1200, 1000});
    EXPECT_EQ(drag.gpu->uploads, 32);
    d.view->pan.x += 256;  // one column of tiles leaves, one comes
    update_gradient_preview(drag.app, RECT, drag.gpu);
    EXPECT_EQ(drag.gpu->uploads, 36);
    EXPECT_TRUE(preview_covers(drag.preview(), {6, 3}));
    EXPECT_FALSE(preview_covers(drag.preview(), {2, 3}));

    gradient_release(drag.app, {});
    update_gradient_preview(drag.app, RECT, drag.gpu);
    EXPECT_FALSE(d.gradient_preview);
    EXPECT_TRUE(drag.gpu->live.empty());
    EXPECT_EQ(d.tile_cache->dirty.size(), 64u);  // the whole gradient, to be shown at full size
}

TEST(GradientPreview, PreviewTilesCoverTheirBlockOfCanvasTiles) {
    Drag drag(document_new(3000, 2000), 0.36f);
    drag.press({10, 10});
    drag.move({2000, 10});
    const GradientPreview& p = drag.preview();
    ASSERT_EQ(p.scale, 2u);
    EXPECT_EQ(p.small.width, 1500u);
    EXPECT_EQ(p.shown.size(), 6u * 4u);
    EXPECT_TRUE(preview_covers(p, {11, 7}));  // canvas tile (11, 7) in preview tile (5, 3)
    EXPECT_FALSE(preview_covers(p, {12, 0}));
    EXPECT_FALSE(preview_covers(p, {-1, 0}));
    // The last preview column holds 1500 - 5 * 256 = 220 pixels.
    EXPECT_EQ(p.textures.textures.at({5, 0}).width, 220u);
}

}  // namespace
}  // namespace ivelorn
