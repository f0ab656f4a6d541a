/*
 * Checks how extents and masks are derived from sparse 256-pixel tiles. Rectangles are half-open,
 * so a lone pixel at (300, 10) gives {300, 10, 301, 11}, and a tile that exists but holds only
 * zeros counts as empty.
 */
#include "engine/bounds.h"

#include <gtest/gtest.h>

#include "engine/document.h"

namespace ivelorn {
namespace {

TEST(LayerContentBounds, SinglePixelAndEmpty) {
    Layer l = layer_new(1, "a");
    EXPECT_FALSE(layer_content_bounds(l.tiles));
    layer_tile_mut(l, 0, 0);  // a transparent tile
    EXPECT_FALSE(layer_content_bounds(l.tiles));
    layer_tile_mut(l, 1, 0).px[tile_index(300, 10) * 4 + 3] = 1;
    EXPECT_EQ(layer_content_bounds(l.tiles), (Rect{300, 10, 301, 11}));
    // Adding a second pixel grows the box on two sides only: left drops from 300 to 3 and bottom
    // rises from 11 to 601.
    layer_tile_mut(l, 0, 2).px[tile_index(3, 600) * 4 + 3] = 255;
    EXPECT_EQ(layer_content_bounds(l.tiles), (Rect{3, 10, 301, 601}));
}

TEST(SelectionBounds, SinglePixel) {
    TileMap<MaskTile> sel;
    EXPECT_FALSE(selection_bounds(sel));
    tile_mut(sel, {0, 0});
    EXPECT_FALSE(selection_bounds(sel));
    tile_mut(sel, {0, 0}).v[tile_index(5, 7)] = 1;
    EXPECT_EQ(selection_bounds(sel), (Rect{5, 7, 6, 8}));
}

TEST(SelectionToMask, CopiesOnlyTheCanvasPart) {
    TileMap<MaskTile> sel;
    for (TileKey k : canvas_tile_keys(300, 300)) tile_mut(sel, k).v.fill(255);
    const std::vector<uint8_t> mask = selection_to_mask(sel, 300, 300);
    ASSERT_EQ(mask.size(), 90000u);
    for (uint8_t b : mask) ASSERT_EQ(b, 255);

    TileMap<MaskTile> one;
    tile_mut(one, {1, 0}).v[tile_index(260, 3)] = 77;
    tile_mut(one, {-1, 0}).v.fill(255);  // entirely off the canvas
    const std::vector<uint8_t> m2 = selection_to_mask(one, 270, 5);
    size_t nonzero = 0;
    for (uint8_t b : m2) nonzero += b != 0;
    EXPECT_EQ(nonzero, 1u);
    // The mask is row-major with the canvas width as stride, not the tile width.
    EXPECT_EQ(m2[3 * 270 + 260], 77);
}

}  // namespace
}  // namespace ivelorn
