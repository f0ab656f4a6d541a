#include "engine/gradient.h"

#include <gtest/gtest.h>

#include "engine/fill_blend.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

uint16_t cover(const std::vector<std::pair<TileKey, Shared<CoverageTile>>>& tiles, size_t k, int x,
               int y) {
    return tiles[k].second->v[tile_index(x, y)];
}

TEST(Gradient, LinearAndRadialCoverage) {
    const std::vector<TileKey> keys{{1, 0}, {0, 0}};
    // Pixel centres 10.5 .. 20.5 along x: t = 0.5 at x = 15.
    const auto lin = gradient_mask_tiles(keys, gradient_params(false, {10.5f, 0}, {20.5f, 0}));
    ASSERT_EQ(lin.size(), 2u);
    EXPECT_EQ(lin[0].first, (TileKey{1, 0}));  // input order
    EXPECT_EQ(cover(lin, 1, 15, 7), 32767);
    EXPECT_EQ(cover(lin, 1, 3, 7), 65535);  // behind the start
    EXPECT_EQ(cover(lin, 1, 25, 7), 0);     // past the end

    const auto same = gradient_mask_tiles(keys, gradient_params(false, {5, 5}, {5, 5}));
    const auto dot = gradient_mask_tiles(keys, gradient_params(true, {5, 5}, {5, 5}));
    for (int i = 0; i < 65536; i += 997) {
        EXPECT_EQ(same[0].second->v[size_t(i)], 65535);
        EXPECT_EQ(dot[0].second->v[size_t(i)], 0);
    }
    const auto radial =
        gradient_mask_tiles(keys, gradient_params(true, {100.5f, 100.5f}, {110.5f, 100.5f}));
    EXPECT_EQ(cover(radial, 1, 105, 100), cover(radial, 1, 100, 95));
    EXPECT_EQ(cover(radial, 1, 100, 100), 65535);
    EXPECT_EQ(cover(radial, 1, 110, 100), 0);

    const auto serial = with_thread_count(1, [&] {
        return gradient_mask_tiles(keys, gradient_params(true, {100.5f, 100.5f}, {110.5f, 100.5f}));
    });
    for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(serial[k].second->v, radial[k].second->v);
}

TEST(FillSelection, WholeCanvasOrSelectedPart) {
    Document doc = document_new(300, 10);
    const auto keys = fill_selection(doc, packed_rgb({0, 255, 0}));
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(layer_pixel(doc, 0, 299, 9), 0xFF00FF00u);
    EXPECT_EQ(doc.layers[0].tiles.at({1, 0})->px[tile_index(300, 0) * 4 + 3], 0);

    Document part = document_new(300, 10);
    tile_mut(part.selection.emplace(), {0, 0}).v[tile_index(4, 4)] = 128;
    EXPECT_EQ(fill_selection(part, packed_rgb({255, 255, 255})), (std::vector<TileKey>{{0, 0}}));
    EXPECT_EQ(layer_pixel(part, 0, 4, 4), 0x80808080u);
    EXPECT_EQ(layer_pixel(part, 0, 5, 4), 0u);
    part.selection.emplace();
    EXPECT_TRUE(fill_selection(part, 0xFFFFFF).empty());
}

}  // namespace
}  // namespace ivelorn
