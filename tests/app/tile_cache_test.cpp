#include "app/workspace/tile_cache.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/layer_ops.h"
#include "engine/parallel.h"
#include "engine/stroke.h"

namespace ivelorn {
namespace {

// Records what the cache asks of the GPU.
struct FakeTextures final : TextureService {
    uint64_t next = 1;
    std::map<uint64_t, std::pair<uint32_t, uint32_t>> live;
    std::vector<std::string> names;
    int creates = 0, updates = 0, releases = 0;
    uint64_t create(const std::string& name, uint32_t w, uint32_t h, const uint8_t*) override {
        ++creates;
        names.push_back(name);
        live[next] = {w, h};
        return next++;
    }
    void update(uint64_t id, uint32_t w, uint32_t h, const uint8_t*) override {
        ++updates;
        EXPECT_EQ(live.at(id), std::make_pair(w, h));
    }
    void release(uint64_t id) override {
        ++releases;
        EXPECT_EQ(live.erase(id), 1u);
    }
};

TEST(LevelOfDetail, Table) {
    const struct {
        float zoom;
        uint32_t lod;
    } cases[] = {{64, 0},      {0.5f, 0},
                 {0.4999f, 1}, {0.3f, 1},
                 {0.25f, 2},   {0.2f, 2},
                 {0.125f, 3},  {0.0625f, 4},
                 {0.02f, 4},   {std::numeric_limits<float>::quiet_NaN(), 0},
                 {0.0f, 4},    {-1.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(level_of_detail(c.zoom), c.lod) << c.zoom;
}

TEST(HalveTile, SizesOfTheTwoTilesOfA300x200Canvas) {
    const struct {
        uint32_t w, h, lod, rw, rh;
    } cases[] = {{256, 200, 1, 128, 100}, {44, 200, 1, 22, 100}, {256, 200, 4, 16, 13},
                 {44, 200, 4, 3, 13},     {1, 200, 4, 1, 13},    {1, 1, 4, 1, 1}};
    for (const auto& c : cases) {
        TilePixels t{c.w, c.h, PixelBytes(size_t(c.w) * c.h * 4, 7)};
        for (uint32_t i = 0; i < c.lod; ++i) t = halve_tile(t);
        EXPECT_EQ(t.width, c.rw);
        EXPECT_EQ(t.height, c.rh);
        EXPECT_EQ(t.px.size(), size_t(c.rw) * c.rh * 4);
    }
}

TEST(HalveTile, RoundedMeanOfPremultipliedPixels) {
    // Four opaque reds 10, 11, 12, 13 give 12.
    TilePixels a{2, 2, {10, 0, 0, 255, 11, 0, 0, 255, 12, 0, 0, 255, 13, 0, 0, 255}};
    const TilePixels ha = halve_tile(a);
    EXPECT_EQ(ha.px, (std::vector<uint8_t>{12, 0, 0, 255}));
    // Two opaque premultiplied reds of 200 and two transparent pixels: (400 + 2) / 4, (510 + 2)
    // / 4.
    TilePixels b{2, 2, {200, 0, 0, 255, 0, 0, 0, 0, 200, 0, 0, 255, 0, 0, 0, 0}};
    EXPECT_EQ(halve_tile(b).px, (std::vector<uint8_t>{100, 0, 0, 128}));
    // An odd row: the last column is made from one pixel (n = 1 on a 1-row source).
    TilePixels c{3, 1, {9, 9, 9, 9, 1, 1, 1, 1, 5, 6, 7, 8}};
    EXPECT_EQ(halve_tile(c).px, (std::vector<uint8_t>{5, 5, 5, 5, 5, 6, 7, 8}));
    // A 4 x 2 source: each output pixel is the mean of its own 2 x 2 block.
    TilePixels d{4, 2, {0, 0, 0, 0, 4, 4, 4, 4, 100, 0, 0, 0, 100, 0, 0, 0,
                        8, 8, 8, 8, 0, 0, 0, 0, 100, 0, 0, 0, 101, 0, 0, 0}};
    EXPECT_EQ(halve_tile(d).px, (std::vector<uint8_t>{3, 3, 3, 3, 100, 0, 0, 0}));
}

TEST(TileCache, UploadsThenUpdatesInPlaceThenUploadsNothing) {
    auto gpu = std::make_shared<FakeTextures>();
    TileCache cache;
    const Document doc = document_new(300, 200);
    invalidate_canvas(cache, 300, 200);
    EXPECT_EQ(update_tile_textures(cache, gpu, doc, nullptr, 1.0f, 0, false), 2u);
    EXPECT_EQ(gpu->creates, 2);
    EXPECT_EQ(cache.textures.at({1, 0}).width, 44u);
    EXPECT_NE(std::find(gpu->names.begin(), gpu->names.end(), "ivelorn-tile-1-0"),
              gpu->names.end());
    // Nothing dirty, same key and level: nothing uploaded.
    EXPECT_EQ(update_tile_textures(cache, gpu, doc, nullptr, 1.0f, 0, false), 0u);
    // A dirty tile of unchanged size is updated in place.
    cache.dirty.insert({0, 0});
    EXPECT_EQ(update_tile_textures(cache, gpu, doc, nullptr, 1.0f, 0, false), 1u);
    EXPECT_EQ(gpu->updates, 1);
    EXPECT_EQ(gpu->creates, 2);
    // A new level of detail re-renders the whole canvas at the new size.
    EXPECT_EQ(update_tile_textures(cache, gpu, doc, nullptr, 0.3f, 0, false), 2u);
    EXPECT_EQ(cache.textures.at({0, 0}).width, 128u);
    EXPECT_EQ(gpu->releases, 2);
    // Another frame value (the active layer of a drawing that is not a flip-book) re-renders all.
    EXPECT_EQ(update_tile_textures(cache, gpu, doc, nullptr, 0.3f, 1, false), 2u);
}

TEST(TileCache, ShrinkingReleasesTexturesAndDropsDirtyKeysOutside) {
    auto gpu = std::make_shared<FakeTextures>();
    {
        TileCache cache;
        Document doc = document_new(600, 600);
        invalidate_canvas(cache, 600, 600);
        update_tile_textures(cache, gpu, doc, nullptr, 1.0f, 0, false);
        EXPECT_EQ(cache.textures.size(), 9u);
        cache.dirty.insert({2, 2});
        resize_canvas(doc, 300, 300, false, 0, 0);
        invalidate_canvas(cache, 300, 300);
        EXPECT_EQ(cache.textures.size(), 4u);
        EXPECT_EQ(gpu->releases, 5);
        EXPECT_EQ(update_tile_textures(cache, gpu, doc, nullptr, 1.0f, 0, false), 4u);
        EXPECT_TRUE(cache.dirty.empty());
    }
    // The cache gives its textures back when it goes.
    EXPECT_TRUE(gpu->live.empty());
}

TEST(TileCache, LiveStrokeIsMergedWithoutTouchingTheLayerAndParallelEqualsSerial) {
    Document doc = document_new(600, 400);
    Brush brush;
    brush.size = 30;
    Stroke s = stroke_new(brush, Rgb{200, 10, 10}, false, false, doc.width, doc.height);
    for (int i = 0; i < 50; ++i) stroke_add_point(s, 20.0f + 11.0f * float(i), 200.0f, 1.0f);
    auto render = [&] {
        TileCache cache;
        invalidate_canvas(cache, 600, 400);
        return render_dirty_tiles(cache, doc, &s, 1.0f, 0, false);
    };
    const auto one = with_thread_count(1, render);
    const auto many = with_thread_count(4, render);
    ASSERT_EQ(one.size(), many.size());
    bool painted = false;
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].first, many[i].first);
        EXPECT_EQ(one[i].second.px, many[i].second.px);
        for (uint8_t b : one[i].second.px) painted |= b != 0;
    }
    EXPECT_TRUE(painted);
    EXPECT_TRUE(doc.layers[0].tiles.empty());
}

}  // namespace
}  // namespace ivelorn
