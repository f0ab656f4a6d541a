#include "engine/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <random>

#include "engine/fill_blend.h"
#include "engine/instruction_set.h"
#include "engine/numeric.h"
#include "engine/paint_test_util.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

using test::paint;
using test::Px;

constexpr Px BLACK{0, 0, 0, 255};

uint8_t at(const std::vector<uint8_t>& m, uint32_t w, int x, int y) {
    return m[size_t(y) * w + size_t(x)];
}

// The area by the plainest reading of the rules: a pixel stack and a walk from every filled
// pixel. The engine's span stack and border-seeded walk must give the same set.
std::vector<uint8_t> reference_mask(const std::vector<uint8_t>& match, uint32_t w, uint32_t h,
                                    uint32_t sx, uint32_t sy, uint32_t gap) {
    const auto idx = [&](int64_t x, int64_t y) { return size_t(y) * w + size_t(x); };
    std::vector<uint8_t> open = match;
    if (gap > 0) {
        std::vector<uint8_t> grown(match.size(), 0);
        for (int64_t y = 0; y < h; ++y) {
            for (int64_t x = 0; x < w; ++x) {
                if (match[idx(x, y)]) continue;
                for (int64_t v = std::max<int64_t>(0, y - gap);
                     v <= std::min<int64_t>(h - 1, y + gap); ++v) {
                    for (int64_t u = std::max<int64_t>(0, x - gap);
                         u <= std::min<int64_t>(w - 1, x + gap); ++u) {
                        grown[idx(u, v)] = 1;
                    }
                }
            }
        }
        if (!grown[idx(sx, sy)]) {
            for (size_t i = 0; i < open.size(); ++i) open[i] = !grown[i];
        }
    }
    std::vector<uint8_t> filled(match.size(), 0);
    std::vector<std::pair<int64_t, int64_t>> stack{{sx, sy}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x < 0 || y < 0 || x >= w || y >= h || !open[idx(x, y)] || filled[idx(x, y)]) continue;
        filled[idx(x, y)] = 1;
        stack.insert(stack.end(), {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}});
    }
    if (gap > 0) {
        std::deque<std::pair<size_t, uint64_t>> queue;
        for (size_t i = 0; i < filled.size(); ++i) {
            if (filled[i]) queue.push_back({i, 0});
        }
        while (!queue.empty()) {
            auto [i, d] = queue.front();
            queue.pop_front();
            if (d > uint64_t{gap} + 1) continue;
            const int64_t x = int64_t(i % w), y = int64_t(i / w);
            for (auto [u, v] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
                if (u < 0 || v < 0 || u >= w || v >= h) continue;
                const size_t n = idx(u, v);
                if (filled[n] || !match[n]) continue;
                filled[n] = 1;
                queue.push_back({n, d + 1});
            }
        }
    }
    return filled;
}

TEST(FillMask, ToleranceBoundsAreInclusive) {
    Document doc = document_new(8, 1);
    paint(doc.layers[0], 0, 0, 8, 1, {100, 100, 100, 255});
    paint(doc.layers[0], 3, 0, 4, 1, {100, 110, 100, 255});  // green 10 away
    for (const auto& [tol, want] : {std::pair{10, 1}, {9, 0}}) {
        const auto m = fill_mask(doc, 0, 0, uint8_t(tol), false, 0);
        EXPECT_EQ(m[3], want) << tol;
        EXPECT_EQ(m[7], want) << "beyond pixel 3 only through it, tolerance " << tol;
    }
    paint(doc.layers[0], 5, 0, 6, 1, {255, 0, 0, 255});
    const auto all = fill_mask(doc, 0, 0, 255, false, 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1), 8);
}

// A one-pixel vertical line at x = 10 of a 20 x 20 canvas with a one-pixel break at y = 10.
Document broken_line() {
    Document doc = document_new(20, 20);
    paint(doc.layers[0], 10, 0, 11, 10, BLACK);
    paint(doc.layers[0], 10, 11, 11, 20, BLACK);
    return doc;
}

TEST(FillMask, GapClosesAOnePixelBreak) {
    const Document doc = broken_line();
    const auto leak = fill_mask(doc, 3, 3, 0, false, 0);
    EXPECT_EQ(at(leak, 20, 15, 3), 1);
    for (uint32_t gap : {1u, 2u}) {
        const auto m = fill_mask(doc, 3, 3, 0, false, gap);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                // Up to the line, then through the break and one pixel behind it.
                const bool want = x < 10 || (y == 10 && x <= 11);
                ASSERT_EQ(at(m, 20, x, y), want) << x << "," << y << " gap " << gap;
            }
        }
    }
}

TEST(FillMask, NarrowChannelFillsAsWithoutGap) {
    Document doc = document_new(20, 5);
    paint(doc.layers[0], 0, 0, 20, 1, BLACK);
    paint(doc.layers[0], 0, 4, 20, 5, BLACK);  // a channel three pixels high
    EXPECT_EQ(fill_mask(doc, 5, 2, 0, false, 2), fill_mask(doc, 5, 2, 0, false, 0));
}

TEST(FillMask, CornerTouchingAreasStaySeparate) {
    Document doc = document_new(4, 4);
    paint(doc.layers[0], 0, 0, 2, 2, BLACK);
    paint(doc.layers[0], 2, 2, 4, 4, BLACK);
    const auto m = fill_mask(doc, 0, 0, 0, false, 0);
    EXPECT_EQ(std::count(m.begin(), m.end(), 1), 4);
    EXPECT_EQ(at(m, 4, 3, 3), 0);
}

TEST(FillMask, PictureSource) {
    Document doc = document_new(10, 10);
    doc.layers.push_back(layer_new(doc.next_layer_id++, "top"));
    paint(doc.layers[1], 5, 0, 6, 10, BLACK);  // a wall on the upper layer
    doc.active = 0;
    // The active layer alone sees no wall; all layers do, with no paper behind.
    doc.paper = Rgb{255, 255, 255};
    EXPECT_EQ(at(fill_mask(doc, 0, 0, 0, false, 0), 10, 9, 0), 1);
    EXPECT_EQ(at(fill_mask(doc, 0, 0, 0, true, 0), 10, 9, 0), 0);
    // A hidden reference layer decides, even with all layers off.
    doc.layers.push_back(layer_new(doc.next_layer_id++, "ref"));
    paint(doc.layers[2], 0, 3, 10, 4, BLACK);
    doc.layers[2].reference = true;
    doc.layers[2].visible = false;
    for (bool all : {false, true}) {
        const auto m = fill_mask(doc, 0, 0, 0, all, 0);
        EXPECT_EQ(at(m, 10, 9, 0), 1);
        EXPECT_EQ(at(m, 10, 0, 5), 0);
    }
}

TEST(FillMask, OffCanvasSeedGivesZeros) {
    const Document doc = broken_line();
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {20, 0}, {0, 20}}) {
        const auto m = fill_mask(doc, x, y, 255, true, 0);
        EXPECT_EQ(std::count(m.begin(), m.end(), 0), 400);
    }
}

// Random walls at several gaps: the same set as the plain rules, and the same whatever the
// number of threads.
TEST(FillMask, MatchesThePlainRules) {
    std::mt19937 rng(7);
    for (int round = 0; round < 24; ++round) {
        const uint32_t w = 20 + rng() % 60, h = 20 + rng() % 60;
        Document doc = document_new(w, h);
        std::vector<uint8_t> match(size_t{w} * h, 1);
        const int density = 5 + int(rng() % 40);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                if (int(rng() % 100) < density) {
                    paint(doc.layers[0], int(x), int(y), int(x) + 1, int(y) + 1, BLACK);
                    match[size_t{y} * w + x] = 0;
                }
            }
        }
        const uint32_t sx = rng() % w, sy = rng() % h;
        if (!match[size_t{sy} * w + sx]) continue;
        for (uint32_t gap : {0u, 1u, 2u, 5u, 17u, 30u}) {
            const auto want = reference_mask(match, w, h, sx, sy, gap);
            ASSERT_EQ(fill_mask(doc, int32_t(sx), int32_t(sy), 0, true, gap), want)
                << "round " << round << " gap " << gap;
            const auto one = with_thread_count(
                1, [&] { return fill_mask(doc, int32_t(sx), int32_t(sy), 0, true, gap); });
            ASSERT_EQ(one, want);
        }
    }
}

// Long stretches of two values (a line colour and a soft paper) broken by runs of noise, over
// several tiles: every instruction set finds the matches of the plain rule (straight colour within
// the tolerance of the seed's in every channel).
TEST(FillMask, EveryInstructionSetMatchesThePlainRule) {
    const uint32_t w = 600, h = 300;
    Document doc = document_new(w, h);
    std::mt19937 rng(13);
    std::vector<uint32_t> px(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = (x / 7 + y / 5) % 3 == 0 ? 0xFF202020u : 0x80404000u;
            if ((x * 7 + y * 13) % 97 < 9) v = rng() | 0x01000000u;  // noise, never transparent
            if (y % 50 == 7) v = 0;                                  // transparent rows
            px[size_t{y} * w + x] = v;
            const Px p{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            paint(doc.layers[0], int(x), int(y), int(x) + 1, int(y) + 1, p);
        }
    }
    auto straight = [](uint32_t v) {
        const uint8_t a = uint8_t(v >> 24);
        return std::array<int, 4>{unpremultiply(uint8_t(v), a), unpremultiply(uint8_t(v >> 8), a),
                                  unpremultiply(uint8_t(v >> 16), a), a};
    };
    const uint32_t sx = 3, sy = 2;
    const auto seed = straight(px[size_t{sy} * w + sx]);
    for (const int tolerance : {0, 40}) {
        std::vector<uint8_t> match(px.size());
        for (size_t i = 0; i < px.size(); ++i) {
            const auto s = straight(px[i]);
            match[i] = 1;
            for (int c = 0; c < 4; ++c) match[i] &= std::abs(s[c] - seed[c]) <= tolerance;
        }
        for (const uint32_t gap : {0u, 2u}) {
            const auto want = reference_mask(match, w, h, sx, sy, gap);
            for (InstructionSet set :
                 {InstructionSet::Portable, InstructionSet::Avx2, InstructionSet::Avx512}) {
                if (set > instruction_set_available()) continue;
                instruction_set_cap(set);
                EXPECT_EQ(fill_mask(doc, sx, sy, uint8_t(tolerance), false, gap), want)
                    << "tolerance " << tolerance << " gap " << gap << " set " << int(set);
            }
            instruction_set_cap(InstructionSet::Avx512);
        }
    }
}

// Several tiles, bands and strips: one thread and many give the same bytes.
TEST(FillMask, OneThreadEqualsMany) {
    std::mt19937 rng(11);
    Document doc = document_new(700, 530);
    doc.layers.push_back(layer_new(doc.next_layer_id++, "top"));
    for (int i = 0; i < 3000; ++i) {
        const int x = int(rng() % 700), y = int(rng() % 530);
        paint(doc.layers[i % 2], x, y, x + 1 + int(rng() % 9), y + 1 + int(rng() % 9),
              {0, uint8_t(rng()), 0, 255});
    }
    for (const uint32_t gap : {0u, 2u, 20u}) {
        for (const bool all : {false, true}) {
            const auto many = fill_mask(doc, 350, 260, 40, all, gap);
            const auto one =
                with_thread_count(1, [&] { return fill_mask(doc, 350, 260, 40, all, gap); });
            EXPECT_EQ(one, many) << gap << " " << all;
        }
    }
}

// A wide gap regrows by a queue walk rather than by sweeps: the same rules.
TEST(FillMask, WideGapRegrowsThroughABreak) {
    Document doc = document_new(120, 60);
    paint(doc.layers[0], 60, 0, 61, 30, BLACK);
    paint(doc.layers[0], 60, 31, 61, 60, BLACK);
    std::vector<uint8_t> match(120 * 60, 1);
    for (int y = 0; y < 60; ++y) match[size_t(y) * 120 + 60] = y == 30;
    for (uint32_t gap : {16u, 17u, 25u}) {
        const auto m = fill_mask(doc, 5, 30, 0, false, gap);
        EXPECT_EQ(m, reference_mask(match, 120, 60, 5, 30, gap)) << gap;
        EXPECT_EQ(at(m, 120, 61, 30), 1) << gap;
        EXPECT_EQ(at(m, 120, 62, 30), 0) << gap;
    }
}

TEST(FillMask, HugeGapsAreCappedWithoutWrapping) {
    const Document doc = broken_line();
    const auto capped = fill_mask(doc, 3, 3, 0, false, 20);
    for (uint32_t gap : {21u, 1u << 31, 0xFFFFFFFFu}) {
        EXPECT_EQ(fill_mask(doc, 3, 3, 0, false, gap), capped) << gap;
    }
}

Px pixel(const Document& doc, int x, int y) {
    const uint32_t v = layer_pixel(doc, doc.active, x, y);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST(FillRegion, PaintsTheAreaAndItsRim) {
    Document doc = document_new(300, 20);
    paint(doc.layers[0], 10, 0, 11, 20, BLACK);
    const auto keys = fill_region(doc, 3, 3, packed_rgb({255, 0, 0}), 0, false, 0);
    EXPECT_EQ(keys, (std::vector<TileKey>{{0, 0}}));
    EXPECT_EQ(pixel(doc, 9, 5), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(doc, 10, 5), (Px{255, 0, 0, 255}));  // the rim, at full strength
    EXPECT_EQ(pixel(doc, 11, 5), (Px{0, 0, 0, 0}));
}

// The rim is the area grown by one pixel to its four neighbours, stopping at the canvas edge.
TEST(FillRegion, TheRimStopsAtTheCanvasEdge) {
    Document doc = document_new(3, 3);
    paint(doc.layers[0], 0, 0, 3, 3, BLACK);
    paint(doc.layers[0], 2, 1, 3, 2, {0, 0, 0, 0});  // the area: one pixel on the right edge
    fill_region(doc, 2, 1, packed_rgb({255, 0, 0}), 0, false, 0);
    const Px red{255, 0, 0, 255};
    const Px want[3][3] = {{BLACK, BLACK, red}, {BLACK, red, red}, {BLACK, BLACK, red}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(doc, x, y), want[y][x]) << x << "," << y;
    }
}

TEST(FillRegion, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        void (*setup)(Document&);
        int x, y;
    };
    const Case cases[] = {
        {"locked", [](Document& d) { d.layers[0].locked = true; }, 1, 1},
        {"negative", [](Document&) {}, -1, 1},
        {"past the edge", [](Document&) {}, 1, 20},
        {"selection without tiles", [](Document& d) { d.selection.emplace(); }, 1, 1},
        {"seed outside the selection",
         [](Document& d) {
             tile_mut(d.selection.emplace(), {0, 0}).v[tile_index(5, 5)] = 255;
         },
         1, 1},
        {"alpha lock on an empty layer", [](Document& d) { d.layers[0].alpha_lock = true; }, 1, 1},
    };
    for (const Case& c : cases) {
        Document doc = document_new(20, 20);
        c.setup(doc);
        EXPECT_TRUE(fill_region(doc, c.x, c.y, 0xFFFFFF, 255, true, 0).empty()) << c.name;
        EXPECT_TRUE(doc.layers[0].tiles.empty()) << c.name;
    }
}

// The bucket read plainly: the mask grown row by row and painted through fill_blend_row from the
// top. fill_region paints tiles side by side on the pool; the pixels, the tiles written (none
// more: a tile that gets no pixel is not created) and the order of the keys must be these.
std::vector<TileKey> fill_region_by_rows(Document& doc, int32_t x, int32_t y, uint32_t colour,
                                         uint8_t tolerance, uint32_t gap) {
    const std::vector<uint8_t> mask = fill_mask(doc, x, y, tolerance, false, gap);
    const uint32_t w = doc.width, h = doc.height;
    FillBlend blend = fill_blend_new(doc, colour);
    std::vector<uint8_t> q(w);
    for (uint32_t row = 0; row < h; ++row) {
        for (uint32_t col = 0; col < w; ++col) {
            bool in = at(mask, w, int(col), int(row));
            in |= col > 0 && at(mask, w, int(col) - 1, int(row));
            in |= col + 1 < w && at(mask, w, int(col) + 1, int(row));
            in |= row > 0 && at(mask, w, int(col), int(row) - 1);
            in |= row + 1 < h && at(mask, w, int(col), int(row) + 1);
            q[col] = in ? 255 : 0;
        }
        fill_blend_row(blend, int32_t(row), 0, q);
    }
    return fill_blend_keys(blend);
}

TEST(FillRegion, TilesOnThePoolGiveTheRowByRowResult) {
    // Three by three tiles with short edge tiles; walls of random rectangles; tiles of the layer
    // missing here and there and shared with an undo copy.
    Document base = document_new(700, 530);
    std::mt19937 rng(5);
    for (int i = 0; i < 60; ++i) {
        const int x = int(rng() % 700), y = int(rng() % 530);
        paint(base.layers[0], x, y, x + 1 + int(rng() % 90), y + 1 + int(rng() % 6),
              {uint8_t(rng()), 0, 0, uint8_t(rng() | 1)});
    }
    base.layers[0].tiles.erase({2, 0});
    base.layers[0].tiles.erase({1, 2});
    // The first tile is reached lower down than the ones right of it, so the rows meet the
    // tiles in another order than the tiles' own.
    paint(base.layers[0], 0, 0, 262, 100, BLACK);
    TileMap<MaskTile> selection;
    for (TileKey k : canvas_tile_keys(700, 530)) {
        if (k.tx == 2 && k.ty == 1) continue;  // a selection tile missing
        MaskTile& t = tile_mut(selection, k);
        for (size_t i = 0; i < TILE_PIXELS; ++i) t.v[i] = uint8_t(i % 7 == 0 ? 0 : rng());
    }
    tile_mut(selection, {1, 1}).v[tile_index(350, 260)] = 255;  // the seed is selected
    TileMap<Tile> pristine;                                     // copies, not shared tiles
    for (const auto& [k, t] : base.layers[0].tiles) pristine[k] = Shared<Tile>::copy_of(*t);
    struct Case {
        const char* name;
        bool selection, alpha_lock;
        uint32_t gap;
    };
    const Case cases[] = {{"plain", false, false, 0},
                          {"gap", false, false, 3},
                          {"selection", true, false, 0},
                          {"alpha lock", false, true, 0},
                          {"both", true, true, 2}};
    for (const Case& c : cases) {
        Document want = document_clone(base);
        if (c.selection) want.selection = selection;
        want.layers[0].alpha_lock = c.alpha_lock;
        Document got = document_clone(want);
        const Document undo = document_clone(want);
        const auto want_keys = fill_region_by_rows(want, 350, 260, 0x3366CC, 30, c.gap);
        for (int threads : {1, 8}) {
            Document d = document_clone(got);
            const auto keys = with_thread_count(
                threads, [&] { return fill_region(d, 350, 260, 0x3366CC, 30, false, c.gap); });
            EXPECT_EQ(keys, want_keys) << c.name << " " << threads;
            const TileMap<Tile>& tiles = d.layers[0].tiles;
            ASSERT_EQ(tiles.size(), want.layers[0].tiles.size()) << c.name << " " << threads;
            for (const auto& [k, t] : want.layers[0].tiles) {
                ASSERT_TRUE(tile_get(tiles, k)) << c.name << " " << k.tx << "," << k.ty;
                EXPECT_TRUE(tile_get(tiles, k)->px == t->px)
                    << c.name << " " << k.tx << "," << k.ty;
            }
        }
        // The undo copy still holds the old pixels.
        for (const auto& [k, t] : undo.layers[0].tiles) {
            EXPECT_TRUE(t->px == tile_get(pristine, k)->px) << c.name;
        }
    }
}

TEST(FillRegion, BlendUnderSelectionAndAlphaLock) {
    Document doc = document_new(20, 20);
    paint(doc.layers[0], 0, 0, 10, 20, {0, 0, 128, 128});
    doc.layers[0].alpha_lock = true;
    TileMap<MaskTile>& sel = doc.selection.emplace();
    for (int x = 0; x < 20; ++x) tile_mut(sel, {0, 0}).v[tile_index(x, 0)] = x < 5 ? 255 : 128;
    fill_region(doc, 0, 0, packed_rgb({255, 0, 0}), 255, true, 0);
    // Colour premultiplied by the pixel's alpha, 128; alpha kept.
    EXPECT_EQ(pixel(doc, 2, 0), (Px{128, 0, 0, 128}));
    // Half selected: (128 * 128 + 127) / 255 = 64 of P = 128 over c = 0 and the blue 128.
    EXPECT_EQ(pixel(doc, 6, 0), (Px{64, 0, 64, 128}));
    EXPECT_EQ(pixel(doc, 12, 0), (Px{0, 0, 0, 0}));     // transparent stays transparent
    EXPECT_EQ(pixel(doc, 2, 1), (Px{0, 0, 128, 128}));  // unselected
}

}  // namespace
}  // namespace ivelorn
