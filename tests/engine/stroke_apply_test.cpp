/*
 * Checks how a stroke's gathered coverage becomes pixels, first for single tiles and then for
 * whole layers. apply_stroke_tile combines coverage, selection, opacity, erasing and alpha lock
 * for one tile's bytes; commit_stroke does this for a layer, creates or drops tiles, and returns
 * the keys of the covered tiles. Pixel kernels and thread counts may differ in speed but must
 * agree to the byte. Checksums of a recorded stroke tie the whole path together, from pointer
 * samples to the finished layer.
 */
#include "engine/stroke_apply.h"

#include <gtest/gtest.h>

#include "engine/dab.h"
#include "engine/parallel.h"
#include "engine/stroke_samples_test_util.h"

namespace ivelorn {
namespace {

using test::load_stroke_samples;
using test::STROKE_SAMPLES_HEIGHT;
using test::STROKE_SAMPLES_WIDTH;

struct Px {
    uint8_t r, g, b, a;
    friend bool operator==(Px, Px) = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages. The casts matter: a
// uint8_t would be streamed as a character.
void PrintTo(Px p, std::ostream* os) {
    *os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

TEST(ApplyStrokeTile, PixelRules) {
    // Lies outside 0..255, so that a selection with value 0 at the pixel remains distinct from no
    // selection at all.
    constexpr int NO_SELECTION = -1;
    struct Case {
        const char* what;
        bool erase, alpha_lock;
        Rgb colour;
        float opacity;
        uint16_t coverage;
        int mask;  // selection value at the pixel, or NO_SELECTION
        // Pixels are premultiplied. Red at half opacity is 255 * 0.5 = 127.5, stored as 128,
        // whereas coverage 32767 of 65535 gives 127.498, stored as 127.
        Px before, after;
    } cases[] = {
        {"paint",
         false,
         false,
         {255, 0, 0},
         1.0f,
         65535,
         NO_SELECTION,
         {0, 0, 0, 0},
         {255, 0, 0, 255}},
        {"paint at half opacity",
         false,
         false,
         {255, 0, 0},
         0.5f,
         65535,
         NO_SELECTION,
         {0, 0, 0, 0},
         {128, 0, 0, 128}},
        {"opacity above 1 is 1",
         false,
         false,
         {0, 0, 255},
         3.0f,
         65535,
         NO_SELECTION,
         {200, 0, 0, 200},
         {0, 0, 255, 255}},
        {"erase half",
         true,
         false,
         {},
         0.5f,
         65535,
         NO_SELECTION,
         {200, 100, 50, 255},
         {100, 50, 25, 128}},
        {"erase fully",
         true,
         false,
         {},
         1.0f,
         65535,
         NO_SELECTION,
         {200, 100, 50, 255},
         {0, 0, 0, 0}},
        {"alpha lock keeps transparent",
         false,
         true,
         {255, 255, 255},
         1.0f,
         65535,
         NO_SELECTION,
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"alpha lock recolours",
         false,
         true,
         {255, 255, 255},
         1.0f,
         65535,
         NO_SELECTION,
         {0, 0, 0, 128},
         {128, 128, 128, 128}},
        {"alpha-locked erase changes nothing",
         true,
         true,
         {},
         1.0f,
         65535,
         NO_SELECTION,
         {10, 20, 30, 40},
         {10, 20, 30, 40}},
        {"zero coverage",
         false,
         false,
         {255, 0, 0},
         1.0f,
         0,
         NO_SELECTION,
         {1, 2, 3, 4},
         {1, 2, 3, 4}},
        {"unselected pixel", false, false, {255, 0, 0}, 1.0f, 65535, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"half selected",
         false,
         false,
         {255, 0, 0},
         1.0f,
         65535,
         128,
         {0, 0, 0, 0},
         {128, 0, 0, 128}},
        {"half coverage",
         false,
         false,
         {0, 255, 0},
         1.0f,
         32767,
         NO_SELECTION,
         {0, 0, 0, 0},
         {0, 127, 0, 127}},
    };
    for (const Case& c : cases) {
        Brush b;
        b.opacity = c.opacity;
        Stroke s = stroke_new(b, c.colour, c.erase, c.alpha_lock, 512, 512);
        // x = 300 lies in tile column 1, at column 44 inside it. The tile coordinates 1, 0 passed
        // to apply_stroke_tile must match, or no coverage would be found.
        const int32_t x = 300, y = 17;
        tile_mut(s.coverage, tile_key_of(x, y)).v[tile_index(x, y)] = c.coverage;
        if (c.mask != NO_SELECTION) {
            s.selection.emplace();
            tile_mut(*s.selection, tile_key_of(x, y)).v[tile_index(x, y)] = uint8_t(c.mask);
        }
        Tile t{};
        uint8_t* p = t.px.data() + tile_index(x, y) * 4;
        p[0] = c.before.r, p[1] = c.before.g, p[2] = c.before.b, p[3] = c.before.a;
        apply_stroke_tile(s, 1, 0, t.px.data());
        EXPECT_EQ((Px{p[0], p[1], p[2], p[3]}), c.after) << c.what;
    }
}

TEST(ApplyStrokeTile, LeavesTilesWithoutCoverageOrSelectionAlone) {
    Stroke s = stroke_new(Brush{}, {255, 0, 0}, false, false, 512, 512);
    // The same buffer goes through three calls, and only the last may write: it is the first with
    // both a coverage tile and a selection tile.
    tile_mut(s.coverage, {0, 0}).v.fill(65535);
    Tile t{};
    apply_stroke_tile(s, 1, 0, t.px.data());  // no coverage tile there
    EXPECT_EQ(t.px[3], 0);
    s.selection.emplace();  // a selection without tiles selects nothing
    apply_stroke_tile(s, 0, 0, t.px.data());
    EXPECT_EQ(t.px[3], 0);
    tile_mut(*s.selection, {0, 0}).v.fill(255);
    apply_stroke_tile(s, 0, 0, t.px.data());
    EXPECT_EQ(t.px[3], 255);
}

// Every pixel kernel gives the scalar kernel's bytes on a tile of mixed coverage (zero runs, full,
// everything between), selection values and premultiplied pixels, in every mode.
TEST(ApplyStrokeTile, EveryKernelGivesTheScalarBytes) {
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, which repeat after short periods in a generator of this kind with
        // a power-of-two modulus. The fixed seed makes each run use the same tile.
        return seed >> 8;
    };
    Stroke base = stroke_new(Brush{}, {250, 3, 128}, false, false, 512, 512);
    CoverageTile& cov = tile_mut(base.coverage, {1, 0});
    MaskTile mask{};
    Tile before{};
    for (size_t i = 0; i < TILE_PIXELS; ++i) {
        const uint32_t r = next();
        // Mostly untouched runs, as a stroke leaves them, and some full coverage.
        cov.v[i] = (i / 40) % 3 == 0 ? 0 : r % 5 == 0 ? 65535 : uint16_t(r);
        mask.v[i] = uint8_t(r >> 16) < 40 ? 0 : uint8_t(r >> 8);
        const uint8_t a = uint8_t(next());
        before.px[i * 4 + 3] = a;
        // The remainder lies in 0..a, which keeps the colour premultiplied. Adding 1 also avoids a
        // division by zero where alpha is 0.
        for (int ch = 0; ch < 3; ++ch) before.px[i * 4 + ch] = uint8_t(next() % (a + 1u));
    }
    struct Mode {
        bool erase, alpha_lock, selection;
        float opacity;
    };
    const Mode modes[] = {{false, false, false, 1.0f}, {false, false, true, 0.63f},
                          {true, false, false, 0.8f},  {true, false, true, 1.0f},
                          {false, true, false, 0.5f},  {false, true, true, 1.0f},
                          {false, false, false, 0.0f}};
    for (const Mode& m : modes) {
        // Each mode starts from the same coverage, which has to be filled before this copy is
        // taken.
        Stroke s = base;
        s.erase = m.erase;
        s.alpha_lock = m.alpha_lock;
        s.brush.opacity = m.opacity;
        if (m.selection) {
            s.selection.emplace();
            tile_mut(*s.selection, {1, 0}) = mask;
        }
        set_dab_kernel(DabKernel::Scalar);
        Tile expected = before;
        apply_stroke_tile(s, 1, 0, expected.px.data());
        // Makes sure the reference result really differs from the input, except at zero opacity;
        // otherwise kernels that do nothing could pass.
        EXPECT_EQ(m.opacity > 0.0f, expected.px != before.px);
        for (const DabKernel k : {DabKernel::Sse2, DabKernel::Avx2, DabKernel::Avx512}) {
            // A processor without this instruction set skips the kernel instead of running it.
            if (!dab_kernel_available(k)) continue;
            set_dab_kernel(k);
            Tile t = before;
            apply_stroke_tile(s, 1, 0, t.px.data());
            EXPECT_EQ(t.px, expected.px)
                << "kernel " << int(k) << " erase " << m.erase << " alpha lock " << m.alpha_lock
                << " selection " << m.selection << " opacity " << m.opacity;
        }
        // The kernel choice outlives the loop and the test, so it is set back for the code that
        // runs next.
        set_dab_kernel(DabKernel::Best);
    }
}

Layer layer_with_tiles(std::initializer_list<std::pair<TileKey, uint8_t>> tiles) {
    Layer l = layer_new(1, "Layer 1");
    for (auto [k, alpha] : tiles) {
        Tile& t = layer_tile_mut(l, k.tx, k.ty);
        // Red equals alpha, and green and blue stay 0, which is a valid premultiplied pixel for
        // any alpha.
        for (size_t i = 0; i < TILE_PIXELS; ++i) t.px[i * 4 + 3] = alpha, t.px[i * 4] = alpha;
    }
    return l;
}

TEST(CommitStroke, PaintCreatesTilesEvenForZeroCoverage) {
    Stroke s = stroke_new(Brush{}, {255, 0, 0}, false, false, 600, 600);
    // Asking for the tile creates it. Painting goes by which coverage tiles exist, not by their
    // values, so this one becomes a transparent layer tile and its key is returned.
    tile_mut(s.coverage, {0, 0});  // zeros only, like a dab of zero strength
    tile_mut(s.coverage, {1, 2}).v[5] = 65535;
    Layer l = layer_new(1, "Layer 1");
    const std::vector<TileKey> keys = commit_stroke(s, l);
    EXPECT_EQ(keys, (std::vector<TileKey>{{0, 0}, {1, 2}}));
    ASSERT_EQ(l.tiles.size(), 2u);
    EXPECT_EQ(l.tiles.at({0, 0})->px[3], 0);
    EXPECT_EQ(l.tiles.at({1, 2})->px[5 * 4 + 3], 255);
}

TEST(CommitStroke, CoverageOffTheCanvasMakesNoTile) {
    // 600 px need three columns, and 513 = 2 * 256 + 1 needs a third row for a single line of
    // pixels. The keys at -1 and 3 lie one tile beyond each side; {2, 2} is the last tile on the
    // canvas.
    Stroke s = stroke_new(Brush{}, {255, 0, 0}, false, false, 600, 513);  // 3 x 3 tiles
    for (const TileKey k :
         {TileKey{-1, 0}, TileKey{0, -1}, TileKey{3, 0}, TileKey{0, 3}, TileKey{2, 2}}) {
        tile_mut(s.coverage, k).v.fill(65535);
    }
    Layer l = layer_new(1, "Layer 1");
    commit_stroke(s, l);
    ASSERT_EQ(l.tiles.size(), 1u);
    EXPECT_TRUE(l.tiles.contains({2, 2}));
}

TEST(CommitStroke, OutsideTheSelectionTilesStayUnchanged) {
    Stroke s = stroke_new(Brush{}, {255, 0, 0}, false, false, 600, 600);
    tile_mut(s.coverage, {0, 0}).v.fill(65535);
    tile_mut(s.coverage, {1, 0}).v.fill(65535);
    s.selection.emplace();
    tile_mut(*s.selection, {0, 0}).v.fill(255);
    Layer l = layer_with_tiles({{{1, 0}, 7}});
    const std::vector<TileKey> keys = commit_stroke(s, l);
    // The key of the unselected tile is returned too, although its pixels keep their alpha of 7.
    EXPECT_EQ(keys, (std::vector<TileKey>{{0, 0}, {1, 0}}));
    EXPECT_EQ(l.tiles.at({0, 0})->px[3], 255);
    EXPECT_EQ(l.tiles.at({1, 0})->px[3], 7);
}

TEST(CommitStroke, EraseAndAlphaLockNeverCreateTiles) {
    struct Case {
        bool erase, alpha_lock;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        Stroke s = stroke_new(Brush{}, {255, 255, 255}, c.erase, c.alpha_lock, 600, 600);
        tile_mut(s.coverage, {0, 0}).v.fill(65535);
        tile_mut(s.coverage, {1, 0}).v.fill(65535);
        Layer l = layer_with_tiles({{{1, 0}, 200}});
        // Both covered tiles are reported, even the one that has no layer tile and does not get
        // one.
        EXPECT_EQ(commit_stroke(s, l).size(), 2u);
        EXPECT_FALSE(l.tiles.contains({0, 0}));
        if (c.erase && !c.alpha_lock) {
            EXPECT_FALSE(l.tiles.contains({1, 0}));  // erased to alpha 0, so removed
        } else {
            ASSERT_TRUE(l.tiles.contains({1, 0}));
            // Alpha lock may change the colour but not the alpha, so the tile stays, also when
            // erasing.
            EXPECT_EQ(l.tiles.at({1, 0})->px[3], 200);
        }
    }
}

TEST(CommitStroke, EraseRemovesEveryTransparentTile) {
    // Alpha-locked erasing changes no pixel, yet the commit drops the layer's empty tiles, touched
    // or not; tiles with any alpha stay.
    for (bool alpha_lock : {false, true}) {
        Stroke s = stroke_new(Brush{}, {}, true, alpha_lock, 1000, 1000);
        // Coverage of 100 out of 65535 takes less than half a step from an alpha of 255, so tile
        // {0, 0} stays in both rounds. Tile {2, 2} has no coverage at all and is still dropped for
        // being transparent, while an alpha of 1 is enough to keep {3, 3}.
        tile_mut(s.coverage, {0, 0}).v[0] = 100;
        Layer l = layer_with_tiles({{{0, 0}, 255}, {{2, 2}, 0}, {{3, 3}, 1}});
        commit_stroke(s, l);
        EXPECT_TRUE(l.tiles.contains({0, 0}));
        EXPECT_FALSE(l.tiles.contains({2, 2}));
        EXPECT_TRUE(l.tiles.contains({3, 3}));
    }
}

TEST(CommitStroke, KeepsTheUndoSnapshotIntact) {
    Stroke s = stroke_new(Brush{}, {255, 0, 0}, false, false, 300, 300);
    tile_mut(s.coverage, {0, 0}).v.fill(65535);
    Layer l = layer_with_tiles({{{0, 0}, 0}});
    // Copying the layer copies references to its tiles. The commit must therefore clone a shared
    // tile before writing, or the snapshot would change along with the layer.
    const Layer snapshot = l;  // shares the tile
    commit_stroke(s, l);
    EXPECT_EQ(l.tiles.at({0, 0})->px[3], 255);
    EXPECT_EQ(snapshot.tiles.at({0, 0})->px[3], 0);
}

uint64_t layer_checksum(const Layer& l) {
    std::vector<TileKey> keys;
    for (const auto& [k, t] : l.tiles) keys.push_back(k);
    // Sorted keys make the sum independent of the order in which the map hands out its tiles.
    std::sort(keys.begin(), keys.end());
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the keys and bytes in key order
    auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (const TileKey k : keys) {
        // Coordinates go in low byte first through shifts, so the sum does not depend on the
        // machine's byte order.
        for (int i = 0; i < 4; ++i) mix(uint8_t(uint32_t(k.tx) >> (8 * i)));
        for (int i = 0; i < 4; ++i) mix(uint8_t(uint32_t(k.ty) >> (8 * i)));
        for (uint8_t b : l.tiles.at(k)->px) mix(b);
    }
    return h;
}

// The checked-in stroke painted through several presets, symmetries and the eraser. The sums pin
// every pixel: a change to any dab, spacing or pixel rule shows here.
TEST(StrokeGolden, RecordedStrokeThroughPresets) {
    const std::vector<StrokeSample> samples = load_stroke_samples();
    ASSERT_EQ(samples.size(), 160u);
    const std::vector<Brush> presets = default_brushes();
    struct Case {
        // An index into default_brushes(), so reordering the presets changes the sums as much as
        // changing a preset does.
        size_t preset;
        Symmetry sym;
        bool live;  // fed as live pointer input (streamlined) rather than replayed
        uint64_t checksum;
    } cases[] = {
        {0, {}, true, 5106099732066973029ull},
        {1, {}, true, 14014355768306360430ull},
        {3, {SymmetryMode::Vertical, 0}, true, 13671811380552010002ull},
        {4, {}, false, 13738485588575651606ull},
        {6, {}, true, 1207118696274427639ull},
        {8, {SymmetryMode::Quadrant, 0}, true, 8633346351353512703ull},
        {11, {}, false, 1425386613744771854ull},
        {12, {SymmetryMode::Radial, 6}, true, 14805976723149452614ull},
        {13, {}, true, 15825972287644395359ull},
    };
    for (const Case& c : cases) {
        Stroke s = stroke_new(presets[c.preset], {30, 140, 220}, false, false, STROKE_SAMPLES_WIDTH,
                              STROKE_SAMPLES_HEIGHT);
        s.symmetry = c.sym;
        if (c.live) {
            // Live input arrives point by point and must be closed with stroke_finish before the
            // commit. A replay takes all samples in one call.
            for (const StrokeSample& p : samples) stroke_add_point(s, p.x, p.y, p.pressure);
            stroke_finish(s);
        } else {
            stroke_replay(s, samples);
        }
        Layer l = layer_new(1, "Layer 1");
        commit_stroke(s, l);
        // Erase a band through it with a replay of the same stroke shifted down.
        Brush eraser = presets[4];
        // The second stroke runs 12 px lower with its own size and an opacity of 0.7, so it
        // removes only part of the paint it meets. The sum thus covers partly erased pixels as
        // well as painted ones.
        eraser.size = 30.0f;
        eraser.opacity = 0.7f;
        Stroke e = stroke_new(eraser, {}, true, false, STROKE_SAMPLES_WIDTH, STROKE_SAMPLES_HEIGHT);
        std::vector<StrokeSample> shifted = samples;
        for (StrokeSample& p : shifted) p.y += 12.0f;
        stroke_replay(e, shifted);
        commit_stroke(e, l);
        EXPECT_EQ(layer_checksum(l), c.checksum) << presets[c.preset].name;
    }
}

TEST(CommitStroke, SameBytesOnOneThreadAndMany) {
    const std::vector<StrokeSample> samples = load_stroke_samples();
    // Builds the stroke and the layer afresh on each call, so the two runs share no result and
    // differ only in the thread count.
    auto paint = [&] {
        Stroke s = stroke_new(default_brushes()[6], {200, 10, 90}, false, false,
                              STROKE_SAMPLES_WIDTH, STROKE_SAMPLES_HEIGHT);
        s.symmetry = {SymmetryMode::Radial, 8};
        stroke_replay(s, samples);
        Layer l = layer_with_tiles({{{0, 0}, 90}});
        commit_stroke(s, l);
        return layer_checksum(l);
    };
    const uint64_t one = with_thread_count(1, paint);
    EXPECT_EQ(one, with_thread_count(8, paint));
}

}  // namespace
}  // namespace ivelorn
