#include "app/workspace/shrink_tiles.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

Tile& tile_of(TileMap<Tile>& tiles, int32_t x, int32_t y) {
    return tile_mut(tiles, tile_key_of(x, y));
}

void put(TileMap<Tile>& tiles, int32_t x, int32_t y, uint8_t v) {
    uint8_t* p = &tile_of(tiles, x, y).px[tile_index(x, y) * 4];
    p[0] = p[1] = p[2] = p[3] = v;
}

uint8_t red_at(const Tile& t, int32_t x, int32_t y) {
    return t.px[tile_index(x, y) * 4];
}

// Each pixel is the rounded mean of its block; a block at the canvas's edge averages only the
// pixels inside the canvas; each of the s x s tiles fills its own part of the shrunk tile.
TEST(ShrunkTile, RoundedMeansOfBlocksInsideTheCanvas) {
    TileMap<Tile> tiles;
    put(tiles, 0, 0, 10);
    put(tiles, 1, 0, 11);
    put(tiles, 0, 1, 12);
    put(tiles, 1, 1, 13);  // (10 + 11 + 12 + 13 + 2) / 4 = 12
    // A 301-pixel-wide canvas: column 300 is the only one of its block inside it, in tile (1, 0).
    put(tiles, 300, 2, 200);  // with the zero below it: (200 + 1) / 2
    put(tiles, 300, 8, 90);
    put(tiles, 301, 8, 255);  // outside the canvas, left out
    const Shared<Tile> half = shrunk_tile(tiles, {0, 0}, 2, 301, 400);
    ASSERT_TRUE(half);
    EXPECT_EQ(red_at(*half, 0, 0), 12);
    EXPECT_EQ(red_at(*half, 150, 1), 100);
    EXPECT_EQ(red_at(*half, 150, 4), 45);  // (90 + 0 + 1) / 2
    EXPECT_EQ(red_at(*half, 151, 4), 0);   // wholly outside the canvas
    // By 4 the four pixels are one sixteenth of their block: (46 + 8) / 16 = 3.
    EXPECT_EQ(red_at(*shrunk_tile(tiles, {0, 0}, 4, 301, 400), 0, 0), 3);
    // Made from tiles (2..3, 0..1) of which none exists: nothing.
    EXPECT_FALSE(shrunk_tile(tiles, {1, 0}, 2, 1024, 1024));
    // At 1 the tile itself, shared.
    EXPECT_EQ(shrunk_tile(tiles, {1, 0}, 1, 301, 400).get(), tile_get(tiles, {1, 0}));
}

TEST(ShrunkTile, SelectionCoverageToo) {
    TileMap<MaskTile> mask;
    tile_mut(mask, {1, 1}).v.fill(255);  // canvas 256..511 selected, in the lower right quarter
    const Shared<MaskTile> half = shrunk_tile(mask, {0, 0}, 2, 512, 512);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->v[tile_index(127, 127)], 0);
    EXPECT_EQ(half->v[tile_index(128, 128)], 255);
    EXPECT_EQ(half->v[tile_index(255, 255)], 255);
}

}  // namespace
}  // namespace ivelorn
