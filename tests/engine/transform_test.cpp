#include "engine/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/parallel.h"
#include "paint_test_util.h"

namespace ivelorn {
namespace {

using test::paint;
using test::Px;

// Random premultiplied pixels over [x0, x1) x [y0, y1).
Layer noise_layer(int x0, int y0, int x1, int y1) {
    Layer l = layer_new(1, "a");
    std::mt19937 rng(7);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto a = static_cast<uint8_t>(rng() % 2 ? 255 : rng());
            Px p{0, 0, 0, a};
            for (int c = 0; c < 3; ++c) p[size_t(c)] = static_cast<uint8_t>(rng() % (a + 1u));
            paint(l, x, y, x + 1, y + 1, p);
        }
    }
    return l;
}

Px pixel(const TileMap<Tile>& tiles, int x, int y) {
    const Tile* t = tile_get(tiles, tile_key_of(x, y));
    if (!t) return {0, 0, 0, 0};
    const uint8_t* p = &t->px[tile_index(x, y) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool same_pixels(const TileMap<Tile>& a, const TileMap<Tile>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, tile] : a) {
        const Tile* other = tile_get(b, key);
        if (!other || tile->px != other->px) return false;
    }
    return true;
}

TEST(TransformLayer, EmptyLayerOrNoVisiblePixelGivesEmpty) {
    Layer l = layer_new(1, "a");
    EXPECT_TRUE(transform_layer(l, {}, 500, 500).empty());
    paint(l, 0, 0, 50, 50, {9, 9, 9, 0});  // colour without alpha is not content
    EXPECT_TRUE(transform_layer(l, {.tx = 3}, 500, 500).empty());
}

TEST(TransformLayer, WholePixelTranslationMovesBytesUnchangedAndCutsAtTheEdge) {
    const Layer l = noise_layer(240, 10, 300, 70);  // across a tile border
    const TileMap<Tile> out = transform_layer(l, {.tx = 37, .ty = -20}, 320, 300);
    for (int y = 0; y < 80; ++y) {
        for (int x = 230; x < 340; ++x) {
            const Px want = x < 320 && y >= 0 ? pixel(l.tiles, x - 37, y + 20) : Px{0, 0, 0, 0};
            ASSERT_EQ(pixel(out, x, y), want) << x << "," << y;
        }
    }
    // Nothing beyond the canvas (x >= 320) is produced.
    for (const auto& [key, tile] : out) EXPECT_LT(key.tx, 2);
    EXPECT_EQ(out.count({1, 0}), 1u);

    // Moved off the canvas entirely: empty.
    EXPECT_TRUE(transform_layer(l, {.tx = 400}, 320, 300).empty());
    EXPECT_TRUE(transform_layer(l, {.ty = -80}, 320, 300).empty());
}

TEST(TransformLayer, NegativeScaleMirrorsAboutThePivot) {
    const Layer l = noise_layer(0, 0, 256, 16);
    const TileMap<Tile> out = transform_layer(l, {.px = 128, .sx = -1}, 256, 256);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 256; ++x) ASSERT_EQ(pixel(out, x, y), pixel(l.tiles, 255 - x, y));
    }
}

TEST(TransformLayer, NegativeSourcePositionsReadTheirOwnTiles) {
    // Content left of and above the canvas origin lives in tiles with negative keys.
    Layer l = layer_new(1, "a");
    paint(l, -300, -5, -290, 5, {10, 20, 30, 255});
    const TileMap<Tile> out = transform_layer(l, {.tx = 310, .ty = 5}, 100, 100);
    EXPECT_EQ(pixel(out, 10, 0), (Px{10, 20, 30, 255}));
    EXPECT_EQ(pixel(out, 19, 9), (Px{10, 20, 30, 255}));
    EXPECT_EQ(pixel(out, 20, 9), (Px{0, 0, 0, 0}));
}

TEST(TransformLayer, HalfScaleAveragesTwoByTwoSamples) {
    // A one-pixel checkerboard of opaque black and white becomes mid grey: each output pixel's
    // 2 x 2 samples fall exactly on four source pixels.
    Layer l = layer_new(1, "a");
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            paint(l, x, y, x + 1, y + 1, {v, v, v, 255});
        }
    }
    const TileMap<Tile> out = transform_layer(l, {.sx = 0.5f, .sy = 0.5f}, 64, 64);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) ASSERT_EQ(pixel(out, x, y), (Px{128, 128, 128, 255}));
    }
    EXPECT_EQ(pixel(out, 32, 0), (Px{0, 0, 0, 0}));
}

TEST(TransformLayer, MostlyTransparentAverageStaysEmpty) {
    Layer l = layer_new(1, "a");
    paint(l, 10, 10, 11, 11, {1, 1, 1, 1});
    // Half a pixel right: two outputs at alpha 0.5 each, written (rounded up to 1).
    const TileMap<Tile> half = transform_layer(l, {.tx = 0.5f}, 64, 64);
    EXPECT_EQ(pixel(half, 10, 10), (Px{1, 1, 1, 1}));
    EXPECT_EQ(pixel(half, 11, 10), (Px{1, 1, 1, 1}));
    // Half a pixel both ways: four quarters, all below 0.5; no tile is made at all.
    EXPECT_TRUE(transform_layer(l, {.tx = 0.5f, .ty = 0.5f}, 64, 64).empty());
}

TEST(TransformSupersampling, FromTheSmallerScale) {
    struct Case {
        float sx, sy;
        int32_t m;
    };
    const Case cases[] = {
        {1, 1, 1},     {3, 2, 1},     {0.9f, 1, 2},    {1, -0.5f, 2}, {0.49f, 2, 3},
        {0.34f, 1, 3}, {0.33f, 1, 4}, {0.2f, 0.2f, 4}, {0, 0, 4},     {-1e-9f, 1, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transform_supersampling({.sx = c.sx, .sy = c.sy}), c.m) << c.sx << " " << c.sy;
    }
}

TEST(TransformLayer, ScaleFifthUsesFourByFourSamples) {
    // Scale 0.2 about the origin: output column 0 samples source u = 5 (k + 0.5) / m - 0.5. With
    // m = 4 that is 0.125, 1.375, 2.625 and 3.875, and a single opaque source column at x = 3
    // gets the weights 0.625 + 0.125: 255 * 0.75 / 4 = 47.8 -> 48. (5 x 5 samples would land on
    // whole pixels and give 255 / 5 = 51; one sample would miss the column.)
    Layer l = layer_new(1, "a");
    paint(l, 3, 0, 4, 40, {255, 255, 255, 255});
    const TileMap<Tile> out = transform_layer(l, {.sx = 0.2f, .sy = 0.2f}, 64, 64);
    EXPECT_EQ(pixel(out, 0, 3), (Px{48, 48, 48, 48}));
    EXPECT_EQ(pixel(out, 1, 3), (Px{0, 0, 0, 0}));
}

TEST(TransformLayer, NonFiniteTransformChangesNothingAndZeroScaleGivesEmpty) {
    const Layer l = noise_layer(0, 0, 40, 40);
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const TransformParams bad[] = {
        {.sx = inf},  // with a corner on the pivot: 0 * inf
        {.px = nan}, {.ty = -inf}, {.rotation = nan}, {.sx = inf, .sy = inf, .rotation = 1},
    };
    for (const TransformParams& t : bad)
        EXPECT_TRUE(same_pixels(transform_layer(l, t, 64, 64), l.tiles));
    EXPECT_TRUE(transform_layer(l, {.sx = 0}, 64, 64).empty());
    EXPECT_TRUE(transform_layer(l, {.sy = -0.0f, .rotation = 1}, 64, 64).empty());
}

TEST(TransformLayer, AbsurdScalesStaySafe) {
    const Layer l = noise_layer(100, 100, 110, 110);
    // Source positions far beyond 32 bits: the floors saturate and the taps beside them must not
    // wrap around.
    const TransformParams tiny{.px = 100.3f, .py = 100.3f, .sx = 1e-10f, .sy = 1e-10f};
    const TileMap<Tile> a = transform_layer(l, tiny, 200, 200);
    for (const auto& [key, tile] : a) EXPECT_EQ(key, (TileKey{0, 0}));
    // So large that every mapped corner leaves the f32 range.
    const TransformParams huge{.sx = 3e38f, .sy = 3e38f};
    EXPECT_LE(transform_layer(l, huge, 200, 200).size(), 1u);
}

TEST(TransformLayer, OneThreadAndEightThreadsGiveTheSameBytes) {
    const Layer l = noise_layer(100, 50, 700, 600);
    const TransformParams cases[] = {
        {.px = 400, .py = 300, .tx = 13.3f, .ty = -7.1f, .rotation = 0.5235988f},
        {.px = 400, .py = 300, .sx = 0.3f, .sy = -0.45f, .rotation = -1.0f},
        {.px = 400, .py = 300, .tx = 50, .sx = 1.7f, .sy = 1.2f, .rotation = 3.0f},
    };
    for (const TransformParams& t : cases) {
        const TileMap<Tile> one =
            with_thread_count(1, [&] { return transform_layer(l, t, 800, 700); });
        const TileMap<Tile> eight =
            with_thread_count(8, [&] { return transform_layer(l, t, 800, 700); });
        EXPECT_FALSE(one.empty());
        EXPECT_TRUE(same_pixels(one, eight));
    }
}

TEST(TransformTiles, KeyWithoutWrittenPixelGivesNothing) {
    Layer l = layer_new(1, "a");
    paint(l, 0, 0, 10, 10, {50, 50, 50, 255});
    const TileKey keys[] = {{0, 0}, {1, 0}};
    const std::vector<Shared<Tile>> out =
        transform_tiles(l.tiles, {}, Rect{0, 0, 512, 256}, 1, keys);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0]);
    EXPECT_FALSE(out[1]);
}

}  // namespace
}  // namespace ivelorn
