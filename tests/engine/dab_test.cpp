#include "engine/dab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/numeric.h"

namespace ivelorn {
namespace {

// The dab formula written out pixel by pixel with no shortcut, to hold the fast stamping to it.
void reference_stamp(Stroke& s, StrokeSample in) {
    const Brush& b = s.brush;
    s.dab_count += 1;
    const uint32_t n = s.dab_count;
    const float p = std::clamp(in.pressure, 0.0f, 1.0f);
    float diameter = std::max((1.0f - b.size_pressure * (1.0f - p)) * b.size, 0.3f);
    if (b.taper > 0) diameter *= std::min(s.travelled / (b.size * b.taper) * 0.85f + 0.15f, 1.0f);
    const float flow = (1.0f - b.flow_pressure * (1.0f - p)) * b.flow;
    if (b.jitter > 0) {
        diameter *=
            1.0f - float(dab_random(n, DAB_MIX_JITTER)) / 65535.0f * std::min(b.jitter, 1.0f);
    }
    float x = in.x, y = in.y;
    if (b.scatter > 0) {
        x += (float(dab_random(n, DAB_MIX_SCATTER_X)) / 65535.0f - 0.5f) * b.scatter * diameter;
        y += (float(dab_random(n, DAB_MIX_SCATTER_Y)) / 65535.0f - 0.5f) * b.scatter * diameter;
    }
    const float f = std::clamp(flow, 0.0f, 1.0f);
    const float r = diameter * 0.5f;
    float R, strength;
    if (r < 0.5f) {
        R = 0.5f;
        strength = diameter * diameter * f;
    } else {
        R = r;
        strength = f;
    }
    const float inner = std::clamp(b.hardness, 0.0f, 1.0f) * R;
    const float falloff = std::max(R - inner, 0.5f);
    const float roundness = std::clamp(b.roundness, 0.05f, 1.0f);
    const float grain = std::clamp(b.grain, 0.0f, 1.0f);
    struct C {
        float x, y, angle;
    };
    std::vector<C> copies;
    const float cx = s.centre.x, cy = s.centre.y;
    const float mx = cx - (x - cx), my = cy - (y - cy);
    switch (s.symmetry.mode) {
        case SymmetryMode::Off:
            copies = {{x, y, b.angle}};
            break;
        case SymmetryMode::Vertical:
            copies = {{x, y, b.angle}, {mx, y, -b.angle}};
            break;
        case SymmetryMode::Horizontal:
            copies = {{x, y, b.angle}, {x, my, -b.angle}};
            break;
        case SymmetryMode::Quadrant:
            copies = {{x, y, b.angle}, {mx, y, -b.angle}, {x, my, -b.angle}, {mx, my, b.angle}};
            break;
        case SymmetryMode::Radial: {
            const int k = std::clamp<int>(s.symmetry.radial_count, 2, 32);
            for (int i = 0; i < k; ++i) {
                const float phi = float(i) / float(k) * 6.2831855f;
                const float lx = x - cx, ly = y - cy;
                copies.push_back({cx + lx * std::cos(phi) - ly * std::sin(phi),
                                  cy + lx * std::sin(phi) + ly * std::cos(phi),
                                  b.angle + float(i) * 360.0f / float(k)});
            }
        }
    }
    for (const C& q : copies) {
        const float theta = q.angle * -0.017453292f;
        const float ct = std::cos(theta), st = std::sin(theta);
        const int32_t x0 = std::max(0, sat_cast<int32_t>(std::floor(q.x - R - 1)));
        const int32_t y0 = std::max(0, sat_cast<int32_t>(std::floor(q.y - R - 1)));
        const int32_t x1 = std::min<int32_t>(s.width, sat_cast<int32_t>(std::ceil(q.x + R + 1)));
        const int32_t y1 = std::min<int32_t>(s.height, sat_cast<int32_t>(std::ceil(q.y + R + 1)));
        if (x0 >= x1 || y0 >= y1) continue;
        for (int32_t ty = y0 >> 8; ty <= (y1 - 1) >> 8; ++ty) {
            for (int32_t tx = x0 >> 8; tx <= (x1 - 1) >> 8; ++tx) {
                CoverageTile& t = tile_mut(s.coverage, {tx, ty});
                s.touched.insert({tx, ty});
                for (int32_t py = std::max(y0, ty * 256); py < std::min(y1, ty * 256 + 256); ++py) {
                    for (int32_t px = std::max(x0, tx * 256); px < std::min(x1, tx * 256 + 256);
                         ++px) {
                        const float dx = float(px) + 0.5f - q.x, dy = float(py) + 0.5f - q.y;
                        float d;
                        if (roundness < 1) {
                            const float u = ct * dx - st * dy;
                            const float v = (st * dx + ct * dy) / roundness;
                            d = std::sqrt(u * u + v * v);
                        } else {
                            d = std::sqrt(dx * dx + dy * dy);
                        }
                        if (d >= R + 0.5f) continue;
                        float a = std::min(R + 0.5f - d, 1.0f);
                        if (d > inner) {
                            const float tt = std::min((d - inner) / falloff, 1.0f);
                            a = std::min(a, 1.0f - (3.0f - 2.0f * tt) * (tt * tt));
                        }
                        a *= strength;
                        if (grain > 0) a *= 1.0f - (1.0f - grain_texture(px, py)) * grain;
                        if (a <= 0) continue;
                        uint16_t& st = t.v[tile_index(px, py)];
                        const float c = float(st) / 65535.0f;
                        const float c2 = b.buildup ? c + a * (1.0f - c) : std::max(c, a);
                        st = uint16_t(std::clamp(std::min(c2, 1.0f) * 65535.0f, 0.0f, 65535.0f));
                    }
                }
            }
        }
    }
}

bool same_coverage(const Stroke& a, const Stroke& b) {
    if (a.coverage.size() != b.coverage.size() || a.touched != b.touched) return false;
    for (const auto& [k, t] : a.coverage) {
        const CoverageTile* o = tile_get(b.coverage, k);
        if (!o || t->v != o->v) return false;
    }
    return true;
}

uint32_t lcg(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Every preset and symmetry, dabs of all sizes and pressures, near tile edges and the canvas
// border, through every pixel kernel: the fast stamping gives exactly the literal formula's
// coverage.
class StampDabKernel : public ::testing::TestWithParam<DabKernel> {
  protected:
    void TearDown() override { set_dab_kernel(DabKernel::Best); }
};

TEST_P(StampDabKernel, MatchesLiteralFormulaBitForBit) {
    if (!dab_kernel_available(GetParam())) GTEST_SKIP() << "this processor lacks the kernel";
    set_dab_kernel(GetParam());
    const Symmetry syms[] = {{SymmetryMode::Off, 0},        {SymmetryMode::Vertical, 0},
                             {SymmetryMode::Horizontal, 0}, {SymmetryMode::Quadrant, 0},
                             {SymmetryMode::Radial, 7},     {SymmetryMode::Radial, 40}};
    std::vector<Brush> brushes = default_brushes();
    brushes.push_back(Brush{});
    Brush odd;
    odd.hardness = 0.0f;
    odd.roundness = 0.3f;
    odd.angle = -33.0f;
    odd.size = 0.7f;
    brushes.push_back(odd);
    Brush big = brushes[4];  // a wide build-up dab with grain, far past one tile
    big.name = "big";
    big.size = 300.0f;
    big.grain = 0.5f;
    brushes.push_back(big);
    uint32_t seed = 12345;
    for (const Brush& brush : brushes) {
        for (const Symmetry sym : syms) {
            // The big dab is slow through the literal formula: a few dabs, no radial copies.
            const bool big_dab = brush.name == "big";
            if (big_dab && sym.mode == SymmetryMode::Radial) continue;
            Stroke fast = stroke_new(brush, {}, false, false, 600, 520);
            fast.symmetry = sym;
            Stroke ref = fast;
            for (int i = 0; i < (big_dab ? 2 : 12); ++i) {
                const float x = float(lcg(seed) % 64000) / 100.0f - 20.0f;
                const float y = float(lcg(seed) % 56000) / 100.0f - 20.0f;
                const float p = float(lcg(seed) % 1001) / 1000.0f;
                fast.travelled = ref.travelled = float(i) * 3.0f;
                stamp_dab(fast, {x, y, p});
                reference_stamp(ref, {x, y, p});
                // Restamp near the same spot to exercise build-up and maximum on coverage.
                stamp_dab(fast, {x + 0.25f, y, p});
                reference_stamp(ref, {x + 0.25f, y, p});
            }
            EXPECT_EQ(fast.dab_count, ref.dab_count);
            EXPECT_TRUE(same_coverage(fast, ref)) << brush.name << " mode " << int(sym.mode);
        }
    }
}

// Small round dabs where the vector rows are cut: at the canvas's edges (partly off it), across
// tile borders and corners, and below one pixel; every dab restamped a fraction of a pixel away.
TEST_P(StampDabKernel, SmallRoundDabsAtEdgesMatchLiteralFormula) {
    if (!dab_kernel_available(GetParam())) GTEST_SKIP() << "this processor lacks the kernel";
    set_dab_kernel(GetParam());
    struct Case {
        float size, x, y;
    };
    const Case cases[] = {
        {12.0f, 2.3f, 3.7f},      // off the top-left corner
        {12.0f, -5.5f, 100.0f},   // centre off the left edge
        {12.0f, 297.6f, 40.2f},   // across the right edge, inside a tile
        {12.0f, 150.0f, 278.9f},  // across the bottom edge
        {12.0f, 256.0f, 256.0f},  // on a tile corner
        {12.0f, 250.4f, 120.5f},  // across a vertical tile border
        {12.0f, 120.5f, 261.3f},  // across a horizontal tile border
        {15.0f, 255.5f, 30.0f},   // a row just wider than one vector
        {31.0f, 60.25f, 255.0f},  // two vectors a row
        {0.5f, 255.9f, 255.9f},   // under a pixel, on a tile corner
        {0.3f, 299.8f, 0.1f},     // the smallest dab, at the canvas corner
        {2.0f, 256.0f, 10.5f},
    };
    for (const bool buildup : {false, true}) {
        Brush brush;
        brush.buildup = buildup;
        brush.flow = 0.6f;
        for (const Case& c : cases) {
            brush.size = c.size;
            Stroke fast = stroke_new(brush, {}, false, false, 300, 280);
            Stroke ref = fast;
            for (const float shift : {0.0f, 0.3f, 0.7f}) {
                stamp_dab(fast, {c.x + shift, c.y - shift, 1.0f});
                reference_stamp(ref, {c.x + shift, c.y - shift, 1.0f});
            }
            EXPECT_TRUE(same_coverage(fast, ref))
                << "size " << c.size << " at " << c.x << ", " << c.y << " build-up " << buildup;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, StampDabKernel,
                         ::testing::Values(DabKernel::Best, DabKernel::Scalar, DabKernel::Sse2,
                                           DabKernel::Avx2, DabKernel::Avx512));

TEST(DabRandom, IsAFixedHashOfTheDabNumber) {
    // Computed by hand from the mixing steps; wrapping products on 32 bits.
    EXPECT_EQ(dab_random(0, 0), 0u);
    uint32_t v = 1u * 0x9E3779B9u;
    v ^= DAB_MIX_JITTER;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    EXPECT_EQ(dab_random(1, DAB_MIX_JITTER), v & 0xFFFFu);
    EXPECT_NE(dab_random(1, DAB_MIX_SCATTER_X), dab_random(1, DAB_MIX_SCATTER_Y));
    EXPECT_LE(dab_random(0xFFFFFFFFu, DAB_MIX_SCATTER_Y), 0xFFFFu);
}

uint16_t cov(const Stroke& s, int32_t x, int32_t y) {
    const CoverageTile* t = tile_get(s.coverage, tile_key_of(x, y));
    return t ? t->v[tile_index(x, y)] : 0;
}

Stroke plain(float size, float hardness, bool buildup, float flow = 1.0f) {
    Brush b;
    b.size = size;
    b.hardness = hardness;
    b.buildup = buildup;
    b.flow = flow;
    b.size_pressure = 1.0f;
    return stroke_new(b, {}, false, false, 512, 512);
}

TEST(StampDab, TinyDabCoversItsCentrePixelsWithReducedStrength) {
    // Pressure 0 with size_pressure 1 gives the 0.3 px minimum; size 0 behaves the same.
    for (float size : {10.0f, 0.0f}) {
        Stroke s = plain(size, 0.8f, false);
        stamp_dab(s, {100.0f, 100.0f, 0.0f});
        // R = 0.5, strength 0.09: the four pixels around (100, 100) are at d = 0.707 < 1.
        const float a = std::min(1.0f - std::sqrt(0.5f), 1.0f);
        for (auto [x, y] : {std::pair{99, 99}, {100, 99}, {99, 100}, {100, 100}}) {
            const float t = std::min((std::sqrt(0.5f) - 0.4f) / 0.5f, 1.0f);
            const float want = std::min(a, 1.0f - (3.0f - 2.0f * t) * (t * t)) * (0.3f * 0.3f);
            EXPECT_EQ(cov(s, x, y), uint16_t(want * 65535.0f)) << size;
        }
        EXPECT_EQ(cov(s, 98, 100), 0u);
        EXPECT_EQ(cov(s, 101, 100), 0u);
    }
}

TEST(StampDab, HardnessShapesTheFalloff) {
    Stroke hard = plain(20.0f, 1.0f, false);
    stamp_dab(hard, {100.0f, 100.0f, 1.0f});
    // Hardness 1: full strength for every pixel with d <= R - 0.5.
    for (int x = 91; x < 109; ++x) {
        const float dx = float(x) + 0.5f - 100.0f;
        if (std::fabs(dx) <= 9.5f) {
            EXPECT_EQ(cov(hard, x, 100), 65535u) << x;
        }
    }
    Stroke soft = plain(20.0f, 0.0f, false);
    stamp_dab(soft, {100.0f, 100.0f, 1.0f});
    uint16_t last = 65535;
    for (int x = 100; x < 111; ++x) {
        EXPECT_LT(cov(soft, x, 100), last) << x;
        last = cov(soft, x, 100);
    }
}

TEST(StampDab, BuildUpAccumulatesAndMaximumDoesNot) {
    struct Case {
        bool buildup;
        uint16_t first, second;
    } cases[] = {{true, 32767, 49151}, {false, 32767, 32767}};
    for (const Case& c : cases) {
        Stroke s = plain(40.0f, 1.0f, c.buildup, 0.5f);
        stamp_dab(s, {100.0f, 100.0f, 1.0f});
        EXPECT_EQ(cov(s, 100, 100), c.first);
        stamp_dab(s, {100.0f, 100.0f, 1.0f});
        EXPECT_EQ(cov(s, 100, 100), c.second);
    }
}

TEST(StampDab, CopiesPerSymmetry) {
    struct Case {
        Symmetry sym;
        int copies;
    } cases[] = {{{SymmetryMode::Off, 0}, 1},        {{SymmetryMode::Vertical, 0}, 2},
                 {{SymmetryMode::Horizontal, 0}, 2}, {{SymmetryMode::Quadrant, 0}, 4},
                 {{SymmetryMode::Radial, 0}, 2},     {{SymmetryMode::Radial, 1}, 2},
                 {{SymmetryMode::Radial, 2}, 2},     {{SymmetryMode::Radial, 6}, 6},
                 {{SymmetryMode::Radial, 40}, 32},   {{SymmetryMode::Radial, 255}, 32}};
    for (const Case& c : cases) {
        EXPECT_EQ(symmetry_copy_count(c.sym), c.copies);
        // A small dab far from the centre: each copy lays its own separate blob.
        Stroke s = stroke_new(Brush{}, {}, false, false, 4096, 4096);
        s.brush.size = 4.0f;
        s.symmetry = c.sym;
        stamp_dab(s, {2048.0f + 1500.0f, 2048.0f + 700.0f, 1.0f});
        EXPECT_EQ(s.dab_count, 1u);
        int blobs = 0;
        for (const auto& [k, t] : s.coverage) {
            for (size_t i = 0; i < TILE_PIXELS; ++i) {
                const int32_t x = k.tx * 256 + int32_t(i % 256), y = k.ty * 256 + int32_t(i / 256);
                // Count each blob once, by its pixel holding full coverage nearest the top-left.
                if (t->v[i] == 65535 && cov(s, x - 1, y) != 65535 && cov(s, x, y - 1) != 65535 &&
                    cov(s, x + 1, y - 1) != 65535 && cov(s, x - 1, y - 1) != 65535)
                    ++blobs;
            }
        }
        EXPECT_EQ(blobs, c.copies) << int(c.sym.mode) << " " << int(c.sym.radial_count);
    }
}

TEST(StampDab, MirroredCopiesNegateTheAngle) {
    // An elongated dab at angle 40: the Vertical mirror equals the original stamped at -40 at the
    // mirrored place; Quadrant's copy 3 keeps +40.
    Brush b;
    b.roundness = 0.3f;
    b.angle = 40.0f;
    b.size = 30.0f;
    auto stamp = [&](Symmetry sym, float angle, float x, float y) {
        Stroke s = stroke_new(b, {}, false, false, 400, 400);
        s.brush.angle = angle;
        s.symmetry = sym;
        stamp_dab(s, {x, y, 1.0f});
        return s;
    };
    const Stroke vert = stamp({SymmetryMode::Vertical, 0}, 40.0f, 100.0f, 100.0f);
    const Stroke mirror = stamp({SymmetryMode::Off, 0}, -40.0f, 300.0f, 100.0f);
    const Stroke quad = stamp({SymmetryMode::Quadrant, 0}, 40.0f, 100.0f, 100.0f);
    const Stroke twice = stamp({SymmetryMode::Off, 0}, 40.0f, 300.0f, 300.0f);
    for (int y = 70; y < 130; ++y) {
        for (int x = 270; x < 330; ++x) {
            ASSERT_EQ(cov(vert, x, y), cov(mirror, x, y)) << x << "," << y;
            ASSERT_EQ(cov(quad, x, y + 200), cov(twice, x, y + 200)) << x << "," << y;
        }
    }
    // And the mirror really differs from the unmirrored angle.
    const Stroke same = stamp({SymmetryMode::Off, 0}, 40.0f, 300.0f, 100.0f);
    int differ = 0;
    for (int y = 70; y < 130; ++y)
        for (int x = 270; x < 330; ++x) differ += cov(same, x, y) != cov(mirror, x, y);
    EXPECT_GT(differ, 50);
}

// A run of dabs sharing their tile memory (as one stroke segment does) writes and reports the
// same tiles as dabs looking each tile up: across a tile corner, with mirrored copies landing on
// other tiles of the same parity, and with big dabs spanning more than 2 x 2 tiles.
TEST(StampDab, SharedDabTilesGiveTheSameCoverage) {
    for (const float size : {12.0f, 300.0f}) {
        for (const SymmetryMode mode : {SymmetryMode::Off, SymmetryMode::Quadrant}) {
            Brush b;
            b.size = size;
            Stroke shared = stroke_new(b, {}, false, false, 1100, 1000);
            shared.symmetry = {mode, 0};
            Stroke alone = shared;
            DabTiles tiles;
            for (int i = 0; i < 60; ++i) {
                const StrokeSample p{240.0f + float(i) * 0.7f, 230.0f + float(i) * 0.9f, 1.0f};
                stamp_dab(shared, p, tiles);
                stamp_dab(alone, p);
            }
            EXPECT_TRUE(same_coverage(shared, alone)) << size << " mode " << int(mode);
        }
    }
}

TEST(StampDab, ClipsToTheCanvasAndNeverMakesNegativeKeys) {
    struct Case {
        float x, y;
        std::vector<TileKey> tiles;
    } cases[] = {
        {0.0f, 0.0f, {{0, 0}}},
        {-11.0f, -11.0f, {}},
        {600.0f, 10.0f, {}},  // beyond the right edge of a 512 wide canvas
        {256.0f, 10.0f, {{0, 0}, {1, 0}}},
        {511.0f, 511.0f, {{1, 1}}},
        {-1e30f, 5.0f, {}},
        {5.0f, 1e30f, {}},
    };
    for (const Case& c : cases) {
        Stroke s = plain(20.0f, 0.8f, false);
        stamp_dab(s, {c.x, c.y, 1.0f});
        std::vector<TileKey> got(s.touched.begin(), s.touched.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.tiles) << c.x << "," << c.y;
        EXPECT_EQ(s.coverage.size(), c.tiles.size());
    }
    // A zero-strength dab still makes and lists its tiles, with zero coverage.
    Stroke s = plain(20.0f, 0.8f, false, 0.0f);
    stamp_dab(s, {100.0f, 100.0f, 1.0f});
    ASSERT_EQ(s.coverage.size(), 1u);
    EXPECT_EQ(s.touched.size(), 1u);
    EXPECT_EQ(cov(s, 100, 100), 0u);
}

TEST(StampDab, NonFiniteSamplesStampNothing) {
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        Stroke s = plain(20.0f, 0.8f, false);
        stamp_dab(s, {bad, 10.0f, 1.0f});
        stamp_dab(s, {10.0f, bad, 1.0f});
        stamp_dab(s, {10.0f, 10.0f, bad});
        EXPECT_EQ(s.dab_count, 0u);
        EXPECT_TRUE(s.coverage.empty());
    }
}

TEST(GrainTexture, FixedToTheCanvasAndInRange) {
    float lo = 1.0f, hi = 0.0f;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float g = grain_texture(x, y);
            lo = std::min(lo, g);
            hi = std::max(hi, g);
            ASSERT_EQ(g, grain_texture(x, y));
        }
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.2f);  // it really varies
    EXPECT_GT(hi, 0.8f);
    // Grain 1 on a flat brush varies between pixels, identically for strokes over the same pixels.
    Brush b;
    b.size = 30.0f;
    b.hardness = 1.0f;
    b.grain = 1.0f;
    Stroke a = stroke_new(b, {}, false, false, 256, 256);
    Stroke c = stroke_new(b, {}, false, false, 256, 256);
    stamp_dab(a, {100.0f, 100.0f, 1.0f});
    stamp_dab(c, {101.0f, 99.0f, 1.0f});
    EXPECT_NE(cov(a, 100, 100), cov(a, 103, 100));
    EXPECT_EQ(cov(a, 100, 100), cov(c, 100, 100));
}

}  // namespace
}  // namespace ivelorn
