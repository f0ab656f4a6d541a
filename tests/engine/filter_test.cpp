/*
 * Checks the layer filters by painting small known shapes, running apply_filter and reading the
 * returned tile map back. The source layer is only read, so tests compare the result with the
 * layer's own tiles. Two kinds of equality matter: same_tiles demands the very same tile objects,
 * which proves that nothing was copied, while same_bytes accepts separate tiles with equal
 * contents. The last test covers crop_layer_region, which flattens a rectangle of tiles into one
 * byte buffer.
 */
#include "engine/filter.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/parallel.h"
#include "paint_test_util.h"

namespace ivelorn {
namespace {

using test::paint;
using test::Px;

// NaN compares false with every number, so a filter that decides by one comparison can land on
// either side; the tests below pin down which.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Takes canvas coordinates. A missing tile reads as transparent, so callers cannot tell it from a
// stored pixel of four zero bytes and must look at the map itself when that matters.
Px pixel(const TileMap<Tile>& tiles, int32_t x, int32_t y) {
    const Tile* t = tile_get(tiles, tile_key_of(x, y));
    if (!t) return {0, 0, 0, 0};
    const uint8_t* p = &t->px[tile_index(x, y) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Compares tile addresses, not pixels. Equal sizes plus finding each key of a in b rule out extra
// keys in b, so one pass is enough.
bool same_tiles(const TileMap<Tile>& a, const TileMap<Tile>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, t] : a) {
        auto it = b.find(k);
        if (it == b.end() || it->second.get() != t.get()) return false;
    }
    return true;
}

// Compares contents, for results that were computed separately and so cannot share tile objects.
bool same_bytes(const TileMap<Tile>& a, const TileMap<Tile>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, t] : a) {
        auto it = b.find(k);
        if (it == b.end() || t->px != it->second->px) return false;
    }
    return true;
}

FilterParams invert() {
    return {FilterKind::HueSaturationBrightness, true};
}

TEST(FilterParams, ChangesNothingAndEquality) {
    using K = FilterKind;
    // Blur sizes of 0.4 and 0.5 already count as no change, so the cutoff is not simply zero.
    // Sharpen is idle at amount 0 whatever its radius, here 5.
    EXPECT_TRUE(filter_changes_nothing({K::GaussianBlur, false, 0.4f}));
    EXPECT_TRUE(filter_changes_nothing({K::MotionBlur, false, 0.5f}));
    EXPECT_TRUE(filter_changes_nothing({K::Sharpen, false, 0.0f, 5.0f}));
    EXPECT_TRUE(filter_changes_nothing({K::Noise, true, 0.0f}));
    EXPECT_TRUE(filter_changes_nothing({K::HueSaturationBrightness}));
    EXPECT_FALSE(filter_changes_nothing(invert()));
    // A NaN in the first number must not be taken for "nothing to do", whatever the kind.
    for (K k : {K::GaussianBlur, K::MotionBlur, K::Sharpen, K::Noise, K::HueSaturationBrightness})
        EXPECT_FALSE(filter_changes_nothing({k, false, NaN})) << int(k);

    // Fields a kind does not use play no part.
    EXPECT_TRUE(filter_params_equal({K::GaussianBlur, true, 8, 1}, {K::GaussianBlur, false, 8, 2}));
    // Motion blur reads its second number, unlike Gaussian blur above, so 1 and 2 make different
    // requests.
    EXPECT_FALSE(filter_params_equal({K::MotionBlur, false, 8, 1}, {K::MotionBlur, false, 8, 2}));
    EXPECT_TRUE(filter_params_equal({K::Sharpen, true, 1, 2, 3}, {K::Sharpen, false, 1, 2, 4}));
    EXPECT_FALSE(filter_params_equal({K::Noise, true, 0.2f}, {K::Noise, false, 0.2f}));
    // The last field alone, 1 against the default, is enough to make two requests differ.
    EXPECT_FALSE(filter_params_equal({K::HueSaturationBrightness, false, 0, 0, 0, 0, 1},
                                     {K::HueSaturationBrightness}));
    EXPECT_FALSE(filter_params_equal({K::GaussianBlur, false, 8}, {K::MotionBlur, false, 8}));
}

TEST(ApplyFilter, UnchangedRequestsShareEveryTile) {
    Layer l = layer_new(1, "a");
    paint(l, 10, 10, 300, 40, {50, 60, 70, 255});
    const FilterParams nothing[] = {{FilterKind::GaussianBlur, false, 0.4f},
                                    {FilterKind::MotionBlur, false, 0.5f},
                                    {FilterKind::Sharpen, false, 0.0f, 2.0f},
                                    {FilterKind::Noise, true, 0.0f},
                                    {FilterKind::HueSaturationBrightness}};
    for (const FilterParams& p : nothing) {
        EXPECT_TRUE(same_tiles(apply_filter(l, p, std::nullopt, 400, 400), l.tiles));
    }
    // An empty layer, a selection away from the content, a layer off the canvas.
    EXPECT_TRUE(apply_filter(layer_new(2, "b"), invert(), std::nullopt, 400, 400).empty());
    // Tile (3, 3) starts at pixel 768, so this uses a 1024 canvas to keep the selection on it
    // while it misses the painted area.
    TileMap<MaskTile> far;
    tile_mut(far, {3, 3}).v[0] = 255;
    EXPECT_TRUE(same_tiles(apply_filter(l, invert(), far, 1024, 1024), l.tiles));
    // An empty map is a selection that selects nothing, whereas std::nullopt means no selection
    // and lets the filter reach all content.
    TileMap<MaskTile> none;
    EXPECT_TRUE(same_tiles(apply_filter(l, invert(), none, 400, 400), l.tiles));
    EXPECT_TRUE(same_tiles(apply_filter(l, invert(), std::nullopt, 5, 5), l.tiles));
}

TEST(ApplyFilter, InvertsTheContentAndSharesTheRest) {
    Layer l = layer_new(1, "a");
    paint(l, 0, 0, 20, 20, {10, 20, 30, 255});
    // 600 / 256 gives tile 2 on both axes, a tile for which the selection below has no mask.
    paint(l, 600, 600, 610, 610, {10, 20, 30, 255});
    TileMap<MaskTile> sel;
    tile_mut(sel, {0, 0}).v[tile_index(1, 0)] = 255;
    // Half coverage mixes old and new: red 10 inverts to 245, and (31360 + 1270 + 127) / 255 = 128
    // in whole numbers.
    tile_mut(sel, {0, 0}).v[tile_index(2, 0)] = 128;
    const TileMap<Tile> out = apply_filter(l, invert(), sel, 1024, 1024);
    EXPECT_EQ(pixel(out, 0, 0), (Px{10, 20, 30, 255}));  // coverage 0
    EXPECT_EQ(pixel(out, 1, 0), (Px{245, 235, 225, 255}));
    // (f x 128 + o x 127 + 127) / 255 per channel.
    EXPECT_EQ(pixel(out, 2, 0),
              (Px{(245 * 128 + 10 * 127 + 127) / 255, (235 * 128 + 20 * 127 + 127) / 255,
                  (225 * 128 + 30 * 127 + 127) / 255, 255}));
    // Equal addresses show that a tile the selection does not touch is passed on, not rebuilt.
    EXPECT_EQ(out.at({2, 2}).get(), l.tiles.at({2, 2}).get());
    // Without a selection every pixel of the content changes.
    const TileMap<Tile> all = apply_filter(l, invert(), std::nullopt, 1024, 1024);
    EXPECT_EQ(pixel(all, 605, 605), (Px{245, 235, 225, 255}));
    EXPECT_EQ(pixel(l.tiles, 605, 605), (Px{10, 20, 30, 255}));  // the layer is only read
}

TEST(ApplyFilter, BlurredDotReachesNeighbourTilesAndEmptyTilesGo) {
    Layer l = layer_new(1, "a");
    // The right and bottom bounds are exclusive, so the dot covers 254 to 256 and straddles the
    // corner where four tiles meet.
    paint(l, 254, 254, 257, 257, {255, 255, 255, 255});
    const TileMap<Tile> out =
        apply_filter(l, {FilterKind::GaussianBlur, false, 4.0f}, std::nullopt, 2048, 2048);
    for (TileKey k : {TileKey{0, 0}, TileKey{1, 0}, TileKey{0, 1}, TileKey{1, 1}}) {
        EXPECT_TRUE(out.contains(k)) << k.tx << "," << k.ty;
    }
    EXPECT_EQ(out.size(), 4u);
    // Three pixels right of the last painted column, 256, so this alpha can come only from the
    // blur.
    EXPECT_GT(pixel(out, 259, 255)[3], 0);
    // With r = 4 the margin is 6 + 2 = 8. The last painted column is 256, so 264 is the last the
    // blur may reach and 265 must be clear.
    EXPECT_EQ(pixel(out, 254 + 3 + 8, 255)[3], 0);  // beyond the margin ceil(1.5 r) + 2

    // A faint dot blurs away to nothing: both tiles the target visits are dropped.
    Layer faint = layer_new(2, "b");
    // Alpha 1 in the last column of tile 0: the margin for r = 8 is 14 pixels, which reaches into
    // tile 1. Spread out, the alpha rounds to zero everywhere, and a tile without visible pixels
    // must not stay in the map.
    paint(faint, 255, 10, 256, 11, {0, 0, 0, 1});
    EXPECT_TRUE(
        apply_filter(faint, {FilterKind::GaussianBlur, false, 8.0f}, std::nullopt, 2048, 2048)
            .empty());
}

TEST(ApplyFilter, HugeParametersStayBounded) {
    Layer l = layer_new(1, "a");
    // A flat canvas stays flat under every blur, however wide; the point is that these end.
    paint(l, 0, 0, 80, 60, {100, 100, 100, 255});
    for (FilterParams p : {FilterParams{FilterKind::GaussianBlur, false, 3e38f},
                           FilterParams{FilterKind::MotionBlur, false, 3e38f, 10.0f},
                           FilterParams{FilterKind::Sharpen, false, 1.0f, 3e38f},
                           FilterParams{FilterKind::GaussianBlur, false, NaN}}) {
        const TileMap<Tile> out = apply_filter(l, p, std::nullopt, 80, 60);
        // Row 59 is the last of the canvas. Its value would drop if the blur mixed in transparent
        // pixels from beyond the edge.
        EXPECT_EQ(pixel(out, 7, 59), (Px{100, 100, 100, 255})) << int(p.kind);
    }
}

TEST(ApplyFilter, OneAndEightThreadsGiveTheSameTiles) {
    std::mt19937 rng(3);
    Layer l = layer_new(1, "a");
    for (int i = 0; i < 60; ++i) {
        // The ranges keep each 40 x 20 block inside the 600 x 400 canvas: the largest x is 559,
        // and 559 + 40 = 599.
        const int x = static_cast<int>(rng() % 560), y = static_cast<int>(rng() % 380);
        // One random value sets alpha, and no colour goes above it, which keeps the pixels valid
        // as premultiplied colour.
        const auto a = static_cast<uint8_t>(rng());
        paint(l, x, y, x + 40, y + 20, {static_cast<uint8_t>(a / 2), 0, a, a});
    }
    const FilterParams params[] = {
        {FilterKind::GaussianBlur, false, 12.0f},
        {FilterKind::MotionBlur, false, 30.0f, 20.0f},
        {FilterKind::Sharpen, false, 1.5f, 3.0f},
        {FilterKind::Noise, false, 0.5f},
        {FilterKind::HueSaturationBrightness, false, 40, 0.3f, 0.1f, -0.2f, 0.5f}};
    for (const FilterParams& p : params) {
        const auto one = with_thread_count(1, [&] { return apply_filter(l, p, {}, 600, 400); });
        const auto eight = with_thread_count(8, [&] { return apply_filter(l, p, {}, 600, 400); });
        // Each run builds its own tiles, so contents are compared here rather than addresses.
        EXPECT_TRUE(same_bytes(one, eight)) << int(p.kind);
    }
}

TEST(CropLayerRegion, CopiesWhereTilesExist) {
    Layer l = layer_new(1, "a");
    paint(l, 250, 0, 260, 2, {1, 2, 3, 4});
    // The window starts at x = 248, y = -1, so buffer column 8 is where tile 1 begins and buffer
    // row 1 is canvas row 0.
    const std::vector<uint8_t> v = crop_layer_region(l.tiles, 248, -1, 16, 3);
    // The buffer is row by row, 16 pixels wide with 4 bytes each; the coordinates here count from
    // the window's corner, not the canvas's.
    auto at = [&](int x, int y) {
        const size_t i = (size_t(y) * 16 + size_t(x)) * 4;
        return Px{v[i], v[i + 1], v[i + 2], v[i + 3]};
    };
    EXPECT_EQ(at(0, 1), (Px{0, 0, 0, 0}));
    // Column 2 is canvas x = 250, the first painted one; column 11 below is x = 259, the last, on
    // the far side of the tile border.
    EXPECT_EQ(at(2, 1), (Px{1, 2, 3, 4}));
    EXPECT_EQ(at(11, 2), (Px{1, 2, 3, 4}));
    EXPECT_EQ(at(12, 2), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(5, 0), (Px{0, 0, 0, 0}));  // row -1: no tile
}

}  // namespace
}  // namespace ivelorn
