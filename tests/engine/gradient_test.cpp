/*
 * Checks the coverage that a gradient drag produces and the filling of a selection with one
 * colour. gradient_params turns a drag into precomputed values, and gradient_mask_tiles turns
 * those into one 16-bit coverage tile for each requested key, in the order requested. Hand-worked
 * pixels come first; then plain_coverage restates the rule one pixel at a time as a reference for
 * many drags. The fill tests look at the document's layer and the list of changed tile keys.
 */
#include "engine/gradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/fill_blend.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

// k is the position in the result list, not a tile coordinate, and x and y count within that tile.
uint16_t cover(const std::vector<std::pair<TileKey, Shared<CoverageTile>>>& tiles, size_t k, int x,
               int y) {
    return tiles[k].second->v[tile_index(x, y)];
}

TEST(Gradient, LinearAndRadialCoverage) {
    // Deliberately out of order, so that a sorted result would be noticed. Index 1 is therefore
    // the tile at the origin.
    const std::vector<TileKey> keys{{1, 0}, {0, 0}};
    // Pixel centres 10.5 .. 20.5 along x: t = 0.5 at x = 15.
    const auto lin = gradient_mask_tiles(keys, gradient_params(false, {10.5f, 0}, {20.5f, 0}));
    ASSERT_EQ(lin.size(), 2u);
    EXPECT_EQ(lin[0].first, (TileKey{1, 0}));  // input order
    // The centre of pixel 15 is 15.5, so t = 5 / 10 = 0.5 and the coverage 32767.5 is cut to
    // 32767, not rounded.
    EXPECT_EQ(cover(lin, 1, 15, 7), 32767);
    EXPECT_EQ(cover(lin, 1, 3, 7), 65535);  // behind the start
    EXPECT_EQ(cover(lin, 1, 25, 7), 0);     // past the end

    // A drag without length has no direction: the linear form covers fully and the radial form not
    // at all.
    const auto same = gradient_mask_tiles(keys, gradient_params(false, {5, 5}, {5, 5}));
    const auto dot = gradient_mask_tiles(keys, gradient_params(true, {5, 5}, {5, 5}));
    for (int i = 0; i < 65536; i += 997) {
        EXPECT_EQ(same[0].second->v[size_t(i)], 65535);
        EXPECT_EQ(dot[0].second->v[size_t(i)], 0);
    }
    const auto radial =
        gradient_mask_tiles(keys, gradient_params(true, {100.5f, 100.5f}, {110.5f, 100.5f}));
    // Both centres lie 5 pixels from the start, one to the right and one above, so a round
    // gradient gives them equal coverage.
    EXPECT_EQ(cover(radial, 1, 105, 100), cover(radial, 1, 100, 95));
    EXPECT_EQ(cover(radial, 1, 100, 100), 65535);
    EXPECT_EQ(cover(radial, 1, 110, 100), 0);

    // The same tiles on a single thread must match those computed above with the default setting.
    const auto serial = with_thread_count(1, [&] {
        return gradient_mask_tiles(keys, gradient_params(true, {100.5f, 100.5f}, {110.5f, 100.5f}));
    });
    for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(serial[k].second->v, radial[k].second->v);
}

// The plain statement of the coverage rule, pixel by pixel.
uint16_t plain_coverage(const GradientParams& p, int32_t x, int32_t y) {
    const float px = float(x) + 0.5f - p.start.x;
    const float py = float(y) + 0.5f - p.start.y;
    const float t = p.radial ? std::hypot(px, py) / p.length
                             : (px * p.delta.x + py * p.delta.y) / p.squared_length;
    // The argument order matters: std::max(0.0f, t) returns 0 when t is NaN, which then gives full
    // coverage. With the arguments swapped, a NaN would end up as 1 and give none.
    const float v = std::min(1.0f, std::max(0.0f, t));
    // A smooth falloff, flat at both ends. For v = 0.25 the bracket is 2.5 x 0.0625 = 0.15625,
    // which leaves 0.84375 x 65535, cut to 55295.
    const float cover = (1.0f - (3.0f - 2.0f * v) * (v * v)) * 65535.0f;
    return uint16_t(std::clamp(sat_cast<int32_t>(cover), 0, 65535));
}

// Whichever way the tiles are computed (four pixels at a time where the processor can), every
// value is the rule's: random drags short and long, near and far, degenerate and not finite.
TEST(Gradient, EveryPixelFollowsThePlainRule) {
    uint32_t seed = 12345;
    auto random = [&](float lo, float hi) {
        // Unsigned overflow wraps by definition, so the sequence repeats on every platform. The
        // top 24 bits are used because a float holds them exactly.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    // Includes a zero-length drag, one of a quarter pixel, one whose squared length overflows a
    // float, and infinite and NaN points.
    std::vector<std::pair<Vec2, Vec2>> drags = {
        {{10.5f, 0}, {20.5f, 0}},     {{5, 5}, {5, 5}},          {{-3000, 70000}, {1, 1}},
        {{300, 200}, {300.25f, 200}}, {{1e30f, 0}, {0, 0}},      {{INFINITY, 0}, {0, 0}},
        {{0, NAN}, {10, 10}},         {{100, 100}, {100, -1e6f}}};
    for (int i = 0; i < 24; ++i) {
        drags.push_back({{random(-2000, 6000), random(-2000, 6000)},
                         {random(-2000, 6000), random(-2000, 6000)}});
    }
    // Tile -2 covers canvas x from -512 to -257, so negative coordinates are tested as well.
    const std::vector<TileKey> keys{{0, 0}, {3, 1}, {-2, 5}, {15, 15}};
    for (const auto& [start, end] : drags) {
        for (const bool radial : {false, true}) {
            const GradientParams p = gradient_params(radial, start, end);
            const auto tiles = gradient_mask_tiles(keys, p);
            for (size_t k = 0; k < keys.size(); ++k) {
                // Mismatches are counted, so a broken tile gives one message instead of up to
                // 65536.
                size_t differ = 0;
                for (int32_t y = 0; y < 256; ++y) {
                    for (int32_t x = 0; x < 256; ++x) {
                        const int32_t cx = keys[k].tx * 256 + x, cy = keys[k].ty * 256 + y;
                        differ += tiles[k].second->v[tile_index(x, y)] != plain_coverage(p, cx, cy);
                    }
                }
                EXPECT_EQ(differ, 0u) << start.x << "," << start.y << " to " << end.x << ","
                                      << end.y << (radial ? " radial" : " linear");
            }
        }
    }
}

TEST(FillSelection, WholeCanvasOrSelectedPart) {
    Document doc = document_new(300, 10);
    const auto keys = fill_selection(doc, packed_rgb({0, 255, 0}));
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(layer_pixel(doc, 0, 299, 9), 0xFF00FF00u);
    // x = 300 is the first column off the canvas, yet it lies in tile (1, 0), which spans 256 to
    // 511. The fill must stop at the canvas edge, not the tile edge.
    EXPECT_EQ(doc.layers[0].tiles.at({1, 0})->px[tile_index(300, 0) * 4 + 3], 0);

    Document part = document_new(300, 10);
    tile_mut(part.selection.emplace(), {0, 0}).v[tile_index(4, 4)] = 128;
    EXPECT_EQ(fill_selection(part, packed_rgb({255, 255, 255})), (std::vector<TileKey>{{0, 0}}));
    // Half coverage of white stores 128 in the colour bytes as well as in alpha, because layers
    // hold premultiplied colour.
    EXPECT_EQ(layer_pixel(part, 0, 4, 4), 0x80808080u);
    EXPECT_EQ(layer_pixel(part, 0, 5, 4), 0u);
    // Replaces the selection with an empty one, which selects nothing and so differs from having
    // none.
    part.selection.emplace();
    EXPECT_TRUE(fill_selection(part, 0xFFFFFF).empty());
}

}  // namespace
}  // namespace ivelorn
