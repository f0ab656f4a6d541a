/*
 * Checks how a freehand outline becomes an 8-bit coverage mask and how that mask fills a layer.
 * rasterise_lasso returns one byte for each canvas pixel, with partial values where an edge
 * crosses a pixel; lasso_fill weights such a mask by the selection and returns the keys of the
 * tiles it changed. The polygons are simple enough for each expected value to follow from the area
 * covered.
 */
#include "engine/lasso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/fill_blend.h"
#include "engine/paint_test_util.h"

namespace ivelorn {
namespace {

// The stride 40 is the canvas width used by the tests here, so a mask of another width would be
// read wrongly.
uint8_t at(const std::vector<uint8_t>& m, int x, int y) {
    return m[size_t(y) * 40 + size_t(x)];
}

// Four corners without repeating the first; the rasteriser closes the outline itself.
std::vector<Vec2> square(float a, float b) {
    return {{a, a}, {b, a}, {b, b}, {a, b}};
}

TEST(Lasso, SquareOnPixelBoundaries) {
    const auto m = rasterise_lasso(40, 40, square(10, 20));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Edges at 10 and 20 fall between pixels, so pixel 10 is fully in, pixel 20 fully out,
            // and nothing is partial.
            const bool in = x >= 10 && x < 20 && y >= 10 && y < 20;
            ASSERT_EQ(at(m, x, y), in ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(Lasso, HalfPixelSquareHasSoftEdges) {
    const auto m = rasterise_lasso(40, 40, square(10.5f, 20.5f));
    EXPECT_EQ(at(m, 15, 15), 255);
    // The edge at 10.5 leaves half of this pixel inside: 127.5 rounds to 128. A corner pixel keeps
    // a quarter: 63.75 rounds to 64.
    EXPECT_EQ(at(m, 10, 15), 128);
    EXPECT_EQ(at(m, 20, 15), 128);
    EXPECT_EQ(at(m, 15, 10), 128);
    EXPECT_EQ(at(m, 15, 20), 128);
    for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {10, 20}, {20, 20}})
        EXPECT_EQ(at(m, x, y), 64);
    EXPECT_EQ(at(m, 21, 15), 0);
}

TEST(Lasso, PentagramCentreIsEmpty) {
    std::vector<Vec2> star;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;  // every second corner of a pentagon
        star.push_back({float(20 + 15 * std::cos(a)), float(20 + 15 * std::sin(a))});
    }
    const auto m = rasterise_lasso(40, 40, star);
    // The outline winds round the centre twice, so the even-odd rule leaves it out; a nonzero
    // winding rule would fill it.
    EXPECT_EQ(at(m, 20, 20), 0);
    EXPECT_EQ(at(m, 20, 8), 255);  // inside the top point
}

TEST(Lasso, DegenerateAndFarPolygons) {
    const std::vector<uint8_t> zeros(1600, 0);
    // Two points enclose no area, so the mask stays zero.
    EXPECT_EQ(rasterise_lasso(40, 40, std::vector<Vec2>{{0, 0}, {30, 30}}), zeros);
    EXPECT_EQ(rasterise_lasso(40, 40, square(45, 60)), zeros);  // below and right of the canvas
    // Partly off the canvas: only the canvas part, no leak past the edges.
    const auto part = rasterise_lasso(40, 40, square(-10, 5));
    EXPECT_EQ(at(part, 0, 0), 255);
    EXPECT_EQ(at(part, 4, 4), 255);
    EXPECT_EQ(at(part, 5, 0), 0);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Unusable points are left out: what remains is the square.
    std::vector<Vec2> odd = square(10, 20);
    // The bad points go between the second and third corners, where keeping any would bend the
    // right edge. 3e38 is finite, but the step from it to -3e38 overflows a float.
    odd.insert(odd.begin() + 2, {{nan, 3}, {inf, -inf}, {3e38f, -3e38f}, {-3e38f, 3e38f}});
    EXPECT_EQ(rasterise_lasso(40, 40, odd), rasterise_lasso(40, 40, square(10, 20)));
    // Dropping the two bad points leaves two, too few for an area.
    EXPECT_EQ(rasterise_lasso(40, 40, std::vector<Vec2>{{nan, 1}, {1, 1}, {2, 2}, {inf, 0}}),
              zeros);
}

TEST(LassoFill, WeightedBySelectionAndAlphaLock) {
    Document doc = document_new(40, 40);
    doc.layers[0].alpha_lock = true;
    // With alpha locked only existing pixels can take colour. The layer is empty, so no tile is
    // reported and none is created.
    EXPECT_TRUE(lasso_fill(doc, square(10, 20), packed_rgb({255, 0, 0})).empty());
    EXPECT_TRUE(doc.layers[0].tiles.empty());
    doc.layers[0].alpha_lock = false;
    EXPECT_TRUE(lasso_fill(doc, std::vector<Vec2>{{1, 1}, {9, 9}}, 0xFF).empty());

    TileMap<MaskTile>& sel = doc.selection.emplace();
    // Selects row 15 alone, fully left of x = 15 and at 128 from there on, so one fill shows both
    // weights.
    for (int x = 0; x < 40; ++x) tile_mut(sel, {0, 0}).v[tile_index(x, 15)] = x < 15 ? 255 : 128;
    const auto keys = lasso_fill(doc, square(10.5f, 20.5f), packed_rgb({255, 0, 0}));
    EXPECT_EQ(keys, (std::vector<TileKey>{{0, 0}}));
    const auto px = [&](int x, int y) { return layer_pixel(doc, 0, x, y); };
    // The low byte is red and the high byte alpha, so this is opaque red.
    EXPECT_EQ(px(12, 15), 0xFF0000FFu);
    EXPECT_EQ(px(10, 15), 0x80000080u);  // edge 128 at full selection
    EXPECT_EQ(px(17, 15), 0x80000080u);  // inside at half selection
    EXPECT_EQ(px(12, 14), 0u);           // unselected row
}

}  // namespace
}  // namespace ivelorn
