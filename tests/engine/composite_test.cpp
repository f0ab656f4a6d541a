/*
 * Holds the tile compositor to a slow pixel-by-pixel reference, byte for byte, then pins single
 * rules with small hand-worked documents. Seeded random drawings go through both with the same
 * tile key, frame and onion flag, once for each instruction set the processor runs. Composited
 * tiles are premultiplied and cropped to the canvas, while a flattened image holds straight
 * colour, so expected values differ between the two. The instruction-set cap outlives a single
 * test, so the fixture sets it before each case and lifts it afterwards.
 */
#include "engine/composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/blend.h"
#include "engine/instruction_set.h"
#include "engine/numeric.h"
#include "engine/paint_test_util.h"
#include "engine/parallel.h"
#include "engine/stroke.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

using test::paint;
using test::Px;

// Here cw is the width the tile was cropped to, not always 256: in a 300-pixel-wide canvas the
// second column has rows of 44 pixels, and a wrong cw reads the wrong row.
Px pixel_of(std::span<const uint8_t> tile, size_t cw, int x, int y) {
    const uint8_t* p = &tile[(static_cast<size_t>(y) * cw + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Px image_pixel(const RgbaImage& img, uint32_t x, uint32_t y) {
    const uint8_t* p = img.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

Document doc_without_paper(uint32_t w, uint32_t h) {
    Document d = document_new(w, h);
    d.paper.reset();
    return d;
}

// ---- A plain reference of the compositing rules ----------------------------------------------
// Whole-tile accumulator, one pixel at a time, every rule spelled out as stated; the optimised
// compositor must match it to the byte.
std::vector<uint8_t> reference_composite(const Document& doc, TileKey key, size_t frame,
                                         bool onion) {
    // Premultiplied colour and alpha as floats from 0 to 1, always for the full 256 x 256 tile.
    // Cropping to the canvas waits until the bytes are written.
    std::vector<float> acc(TILE_PIXELS * 4, 0.0f);
    if (doc.paper) {
        for (size_t i = 0; i < TILE_PIXELS; ++i) {
            acc[i * 4] = doc.paper->r / 255.0f;
            acc[i * 4 + 1] = doc.paper->g / 255.0f;
            acc[i * 4 + 2] = doc.paper->b / 255.0f;
            acc[i * 4 + 3] = 1.0f;
        }
    }
    // These carry over from one layer to the next. Each unclipped layer replaces them, even a
    // hidden one, so a run of clipped layers depends on the nearest unclipped layer below it.
    bool have_base = false, base_drawn = false;
    std::vector<float> base_alpha;
    for (size_t li = 0; li < doc.layers.size(); ++li) {
        const Layer& l = doc.layers[li];
        const Tile* t = tile_get(l.tiles, key);
        bool drawn = false;
        float weight = 0.0f;
        const Rgb* tint = nullptr;
        static const Rgb before{226, 64, 64}, after{40, 160, 90};
        if (l.visible) {
            if (!doc.anim) {
                drawn = true, weight = 1.0f;
            } else if (li == frame || (doc.anim->background && doc.layers.size() >= 2 && li == 0)) {
                // The first layer counts as a background only when there are at least two layers.
                // It is then drawn in full on each frame, untinted, even when it is within onion
                // range.
                drawn = true, weight = 1.0f;
            } else if (onion && doc.anim->onion != 0) {
                // The indices are unsigned, so the smaller must be subtracted from the larger or
                // the distance would wrap. The weight then falls linearly: with onion 3 and
                // opacity 0.4, distances 1, 2 and 3 give 0.4, about 0.267 and about 0.133.
                const size_t d = li > frame ? li - frame : frame - li;
                if (d >= 1 && d <= doc.anim->onion) {
                    drawn = true;
                    weight =
                        (1.0f - static_cast<float>(d - 1) / static_cast<float>(doc.anim->onion)) *
                        doc.anim->onion_opacity;
                    tint = li < frame ? &before : &after;
                }
            }
        }
        std::vector<uint8_t> px;
        if (t) {
            px.assign(t->px.begin(), t->px.end());
            // A tint replaces the colour but keeps the alpha. The integer division truncates, and
            // the compositor must do the same to match: red 226 at alpha 128 gives 113, not a
            // rounded float.
            if (tint) {
                for (size_t i = 0; i < TILE_PIXELS; ++i) {
                    const uint32_t a = px[i * 4 + 3];
                    px[i * 4] = static_cast<uint8_t>(tint->r * a / 255);
                    px[i * 4 + 1] = static_cast<uint8_t>(tint->g * a / 255);
                    px[i * 4 + 2] = static_cast<uint8_t>(tint->b * a / 255);
                }
            }
        }
        const std::vector<float>* clip_k = nullptr;
        if (!l.clip) {
            have_base = true;
            base_drawn = drawn;
            base_alpha.clear();
            // A base that is drawn but has no tile here leaves base_alpha empty. The size check
            // further down then reads it as zero, so nothing clipped to it shows in this tile.
            if (t && drawn) {
                base_alpha.resize(TILE_PIXELS);
                for (size_t i = 0; i < TILE_PIXELS; ++i) {
                    // The base's weight and opacity are part of the clip factor, so fading the
                    // base fades the layers clipped to it as well.
                    base_alpha[i] = px[i * 4 + 3] / 255.0f * weight * l.opacity;
                }
            }
        } else {
            // Skips a clipped layer with no unclipped layer below it, or whose base is not drawn.
            // have_base and the base's alpha stay as they are, so the next clipped layer meets the
            // same base.
            if (!have_base || !base_drawn) continue;
            clip_k = &base_alpha;
        }
        if (!drawn || !t) continue;
        for (size_t i = 0; i < TILE_PIXELS; ++i) {
            // A transparent pixel must leave the accumulator untouched. With an infinite opacity,
            // going on would multiply zero by infinity and write NaN.
            if (px[i * 4 + 3] == 0) continue;
            float k = 1.0f;
            if (clip_k) k = i < clip_k->size() ? (*clip_k)[i] : 0.0f;
            const float m = k * weight * l.opacity / 255.0f;
            // A NaN factor is not caught here, since comparisons with NaN are false. It flows on
            // into the accumulator.
            if (m <= 0.0f) continue;
            float s[4];
            for (int c = 0; c < 4; ++c) s[c] = static_cast<float>(px[i * 4 + c]) * m;
            if (s[3] <= 0.0f) continue;
            float* d = &acc[i * 4];
            // With nothing underneath there is no colour to blend with, and dividing by d[3] below
            // would divide by zero, so every mode acts as Normal there.
            if (d[3] <= 0.0f || l.blend == BlendMode::Normal) {
                for (int c = 0; c < 4; ++c) d[c] = s[c] + (1.0f - s[3]) * d[c];
            } else {
                const float sa = s[3], da = d[3];
                for (int c = 0; c < 3; ++c) {
                    // Blend functions work on straight colour, hence the divisions by alpha. The
                    // three terms are the overlap, the source where the backdrop is absent, and
                    // the backdrop where the source is absent. When both are opaque only the blend
                    // term remains.
                    const float bl = blend_channel(l.blend, d[c] / da, s[c] / sa);
                    d[c] = sa * da * bl + (1.0f - da) * s[c] + (1.0f - sa) * d[c];
                }
                d[3] = sa + (1.0f - sa) * da;
            }
        }
    }
    // Edge tiles keep only the canvas part: for a width of 300, tile column 1 gives 300 - 256 =
    // 44. The key must lie on the canvas, as the subtraction is unsigned.
    const size_t cw = std::min<size_t>(doc.width - key.tx * 256u, 256);
    const size_t ch = std::min<size_t>(doc.height - key.ty * 256u, 256);
    std::vector<uint8_t> out;
    for (size_t y = 0; y < ch; ++y) {
        for (size_t x = 0; x < cw * 4; ++x) {
            // The stride is 1024 floats, 256 pixels of 4 channels, however narrow the cropped row
            // is.
            const float v = acc[y * 1024 + x];
            uint8_t b;
            if (v < 0.0f) {
                b = 0;
            } else if (v > 1.0f) {
                b = 255;
            } else {
                // Adding 0.5 before truncating rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
                // NaN fails both comparisons above, passes through the clamp unchanged and is left
                // to sat_cast.
                b = static_cast<uint8_t>(
                    sat_cast<int32_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)));
            }
            out.push_back(b);
        }
    }
    return out;
}

// Random premultiplied pixels over part of each tile, with runs of transparent pixels.
void fill_random(Layer& layer, std::mt19937& rng, TileKey key, bool sparse) {
    Tile& t = layer_tile_mut(layer, key.tx, key.ty);
    for (size_t i = 0; i < TILE_PIXELS; ++i) {
        uint8_t a = static_cast<uint8_t>(rng() & 255);
        if (sparse && (rng() % 3) == 0) a = 0;
        if (rng() % 7 == 0) a = 255;
        // Taking the remainder by a + 1 keeps each colour at or below alpha, as premultiplied
        // pixels require. Alpha 0 gives remainder 0, so transparent pixels are all zero.
        for (int c = 0; c < 3; ++c) t.px[i * 4 + c] = static_cast<uint8_t>(rng() % (a + 1u));
        t.px[i * 4 + 3] = a;
    }
}

// A random 301 x 299 drawing: every blend mode, clipped runs, hidden layers, odd opacities, a
// layer missing some tiles. With `mostly_normal`, three layers in four are unclipped Normal, so
// long stretches of plain source-over layers meet the other kinds in between, and the right
// column of tiles is 1 to 4 pixels wide.
Document random_document(uint32_t seed, bool mostly_normal = false) {
    // The generator's sequence is fixed by the C++ standard, so a seed names the same drawing
    // wherever the test runs. Adding, removing or reordering a draw changes all that follows it.
    std::mt19937 rng(seed);
    // Odd widths take the kernels' tail paths.
    Document doc = document_new(mostly_normal ? 256 + seed % 4 + 1 : 301, 299);
    // Odd seeds get an opaque paper and even seeds none, so both starting states of the
    // accumulator are compared.
    if (seed % 2)
        doc.paper = Rgb{200, 120, 40};
    else
        doc.paper.reset();
    doc.layers.clear();
    for (int i = 0; i < 16; ++i) {
        Layer l = layer_new(static_cast<uint64_t>(i + 1), "L");
        l.blend = static_cast<BlendMode>(rng() % BLEND_MODE_COUNT);
        l.clip = i > 0 && rng() % 3 == 0;
        if (mostly_normal && rng() % 4 != 0) {
            l.blend = BlendMode::Normal;
            l.clip = false;
        }
        l.visible = rng() % 6 != 0;
        const float opacities[] = {1.0f, 0.5f, 0.3f, 0.0f, 0.77f};
        l.opacity = opacities[rng() % 5];
        for (TileKey k : canvas_tile_keys(doc.width, doc.height)) {
            if (rng() % 4 != 0) fill_random(l, rng, k, rng() % 2 == 0);
        }
        doc.layers.push_back(std::move(l));
    }
    // In the byte-for-byte test, seed 6 is an ordinary drawing and seed 10 a mostly_normal one, so
    // both kinds meet NaN and infinity.
    if (seed == 6 || seed == 10) {
        // Opacities that never come from the interface still follow the same rules.
        doc.layers[5].opacity = std::numeric_limits<float>::quiet_NaN();
        doc.layers[9].opacity = std::numeric_limits<float>::infinity();
    }
    return doc;
}

std::string kernels_name(InstructionSet k) {
    // Indexed by the enumerator's value, so the names must stay in the enum's order.
    const char* names[] = {"Portable", "Avx2", "Avx512"};
    return names[static_cast<int>(k)];
}

// Every kernel set the processor runs (the others are skipped).
class CompositeKernelSets : public ::testing::TestWithParam<InstructionSet> {
  protected:
    void SetUp() override {
        // The check comes before the cap, so a set the processor lacks is never selected. It
        // relies on the enumerators being ordered from least to most capable.
        if (GetParam() > instruction_set_available()) GTEST_SKIP() << "not on this processor";
        instruction_set_cap(GetParam());
    }
    // Raises the cap to the highest set again, so that tests run later are not held to a lower
    // one.
    void TearDown() override { instruction_set_cap(InstructionSet::Avx512); }
};
INSTANTIATE_TEST_SUITE_P(Sets, CompositeKernelSets,
                         ::testing::Values(InstructionSet::Portable, InstructionSet::Avx2,
                                           InstructionSet::Avx512),
                         [](const auto& info) { return kernels_name(info.param); });

TEST_P(CompositeKernelSets, MatchesThePlainRulesToTheByte) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        Document doc = random_document(seed, seed > 6);
        struct View {
            bool anim, background, onion;
            size_t frame;
        };
        // For the 16 layers and an onion range of 3, frame 5 draws layer 0 in full and tints
        // layers 2 to 4 and 6 to 8. Frame 9 has no background and tints 6 to 8 and 10 to 12. The
        // last view draws only layers 0 and 3, before hidden layers and clipping are taken into
        // account.
        const View views[] = {{false, false, false, 0},
                              {true, true, true, 5},
                              {true, false, true, 9},
                              {true, true, false, 3}};
        for (const View& v : views) {
            if (v.anim) {
                doc.anim = Anim{12, 3, 0.4f, v.background};
            } else {
                doc.anim.reset();
            }
            for (TileKey k : canvas_tile_keys(doc.width, doc.height)) {
                ASSERT_EQ(composite_tile(doc, k.tx, k.ty, nullptr, v.frame, v.onion),
                          reference_composite(doc, k, v.frame, v.onion))
                    << "seed " << seed << " tile " << k.tx << "," << k.ty << " frame " << v.frame;
            }
        }
    }
}

TEST(CompositeTile, PaperOverAnEmptyLayer) {
    Document doc = document_new(40, 30);
    doc.paper = Rgb{10, 20, 30};
    const auto tile = composite_tile(doc, 0, 0, nullptr, 0, false);
    ASSERT_EQ(tile.size(), 40u * 30 * 4);
    for (size_t i = 0; i < tile.size(); i += 4) {
        ASSERT_EQ((Px{tile[i], tile[i + 1], tile[i + 2], tile[i + 3]}), (Px{10, 20, 30, 255}));
    }
    doc.paper.reset();
    const auto bare = composite_tile(doc, 0, 0, nullptr, 0, false);
    EXPECT_TRUE(std::all_of(bare.begin(), bare.end(), [](uint8_t b) { return b == 0; }));
    const RgbaImage flat = flatten_document(doc, 0);
    EXPECT_EQ(flat.width, 40u);
    EXPECT_TRUE(
        std::all_of(flat.pixels.begin(), flat.pixels.end(), [](uint8_t b) { return b == 0; }));
}

TEST(CompositeTile, HalfOpaqueWhiteOverPaperAndOverNothing) {
    Document doc = document_new(8, 8);
    paint(doc.layers[0], 0, 0, 8, 8, {255, 255, 255, 255});
    doc.layers[0].opacity = 0.5f;
    EXPECT_EQ(pixel_of(composite_tile(doc, 0, 0, nullptr, 0, false), 8, 3, 3),
              (Px{255, 255, 255, 255}));
    // Over white paper, half white gives 0.5 + 0.5 * 1 = 1. Without paper the tile holds
    // premultiplied 128 in all channels, and flattening divides the alpha back out, giving 255
    // with alpha 128.
    doc.paper.reset();
    EXPECT_EQ(pixel_of(composite_tile(doc, 0, 0, nullptr, 0, false), 8, 3, 3),
              (Px{128, 128, 128, 128}));
    EXPECT_EQ(image_pixel(flatten_document(doc, 0), 3, 3), (Px{255, 255, 255, 128}));
}

TEST(CompositeTile, MultiplyAddAndColorDodgeLayers) {
    struct Case {
        BlendMode mode;
        Px below, above, want;
    };
    // All colours are opaque, so each result is the bare blend function: 1 * 128/255 stays 128,
    // 153 + 153 saturates at 255, and a black backdrop stays black under ColorDodge even where a
    // white source makes the usual divisor 1 - s zero.
    const Case cases[] = {
        {BlendMode::Multiply, {255, 255, 255, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}},
        {BlendMode::Add, {153, 153, 153, 255}, {153, 153, 153, 255}, {255, 255, 255, 255}},
        {BlendMode::ColorDodge, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Document doc = doc_without_paper(4, 4);
        doc.layers.push_back(layer_new(2, "top"));
        paint(doc.layers[0], 0, 0, 4, 4, c.below);
        paint(doc.layers[1], 0, 0, 4, 4, c.above);
        doc.layers[1].blend = c.mode;
        EXPECT_EQ(pixel_of(composite_tile(doc, 0, 0, nullptr, 0, false), 4, 1, 1), c.want)
            << "mode " << int(c.mode);
    }
}

TEST(CompositeTile, ClippingRules) {
    // Three layers: a base (opaque blue on the left half), a clipped red layer everywhere, and
    // optionally an unclipped layer below everything. Pixel (1, 0) is over the base, (6, 0) is not.
    struct Case {
        const char* what;
        bool base_visible;
        float base_opacity;
        bool clipped_at_bottom;
        Px over_base, beside_base;
    };
    // For the half-opaque base, blue keeps (1 - 0.5) * 0.5 = 0.25, which rounds to 64, and red
    // adds 0.5, which rounds to 128.
    const Case cases[] = {
        {"over a visible base", true, 1.0f, false, {255, 0, 0, 255}, {0, 0, 0, 0}},
        {"over a hidden base", false, 1.0f, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        // Red at half strength (k = 0.5) over blue at half strength: 0.75 alpha -> 191.
        {"over a half-opaque base", true, 0.5f, false, {128, 0, 64, 191}, {0, 0, 0, 0}},
        {"at the bottom", true, 1.0f, true, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Document doc = doc_without_paper(8, 1);
        doc.layers.push_back(layer_new(2, "clipped"));
        // The references are taken after push_back, since growing the list could leave earlier
        // ones dangling.
        Layer& base = doc.layers[0];
        Layer& clipped = doc.layers[1];
        paint(clipped, 0, 0, 8, 1, {255, 0, 0, 255});
        clipped.clip = true;
        if (c.clipped_at_bottom) {
            // The swap exchanges contents, so `base` now refers to the clipped layer. That is why
            // the next line goes by index.
            std::swap(doc.layers[0], doc.layers[1]);
            doc.layers[1].visible = false;  // the base now sits above and draws nothing
        } else {
            paint(base, 0, 0, 4, 1, {0, 0, 255, 255});
            base.visible = c.base_visible;
            base.opacity = c.base_opacity;
        }
        const auto tile = composite_tile(doc, 0, 0, nullptr, 0, false);
        EXPECT_EQ(pixel_of(tile, 8, 1, 0), c.over_base) << c.what;
        EXPECT_EQ(pixel_of(tile, 8, 6, 0), c.beside_base) << c.what;
    }
}

TEST(CompositeTile, FlipBookFrameWeightsAndOnionTints) {
    // Five opaque white layers, each also marking its own column; frame 2, onion 2 at 0.3.
    Document doc = doc_without_paper(5, 1);
    doc.layers.clear();
    for (int i = 0; i < 5; ++i) {
        doc.layers.push_back(layer_new(static_cast<uint64_t>(i + 1), "F"));
        paint(doc.layers.back(), i, 0, i + 1, 1, {255, 255, 255, 255});
    }
    doc.anim = Anim{12, 2, 0.3f, true};
    const auto on = composite_tile(doc, 0, 0, nullptr, 2, true);
    EXPECT_EQ(pixel_of(on, 5, 0, 0), (Px{255, 255, 255, 255}));  // background
    EXPECT_EQ(pixel_of(on, 5, 2, 0), (Px{255, 255, 255, 255}));  // current frame
    struct Skin {
        int layer;
        Rgb tint;
        float weight;
    };
    // With onion 2 at 0.3, distance 1 weighs 0.3 and distance 2 weighs (1 - 1/2) * 0.3 = 0.15.
    // Layer 0 is also at distance 2 but is missing here, because as the background it is drawn in
    // full.
    const Skin skins[] = {
        {1, {226, 64, 64}, 0.3f}, {3, {40, 160, 90}, 0.3f}, {4, {40, 160, 90}, 0.15f}};
    for (const Skin& s : skins) {
        const Px got = pixel_of(on, 5, s.layer, 0);
        const float want[4] = {s.tint.r * s.weight, s.tint.g * s.weight, s.tint.b * s.weight,
                               255 * s.weight};
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 1.0f) << "layer " << s.layer;
    }
    const auto off = composite_tile(doc, 0, 0, nullptr, 2, false);
    for (int x : {1, 3, 4}) EXPECT_EQ(pixel_of(off, 5, x, 0), (Px{0, 0, 0, 0})) << x;
    EXPECT_EQ(pixel_of(off, 5, 0, 0)[3], 255);
    EXPECT_EQ(pixel_of(off, 5, 2, 0)[3], 255);

    // A hidden current frame is not drawn.
    doc.layers[2].visible = false;
    EXPECT_EQ(pixel_of(composite_tile(doc, 0, 0, nullptr, 2, false), 5, 2, 0), (Px{0, 0, 0, 0}));
}

TEST(CompositeTile, EdgeTilesHoldOnlyTheCanvasPart) {
    Document doc = document_new(300, 600);
    // Tile (1, 0) covers x from 256 to 299, so it is 44 wide. Tile (1, 2) begins at y = 512, which
    // leaves 600 - 512 = 88 rows.
    EXPECT_EQ(composite_tile(doc, 1, 0, nullptr, 0, false).size(), 44u * 256 * 4);
    EXPECT_EQ(composite_tile(doc, 1, 2, nullptr, 0, false).size(), 44u * 88 * 4);
    EXPECT_TRUE(composite_tile(doc, 2, 0, nullptr, 0, false).empty());  // outside the canvas
    EXPECT_TRUE(composite_tile(doc, -1, 0, nullptr, 0, false).empty());
}

TEST(CompositeTile, LiveStrokeShowsWithoutChangingTheLayer) {
    Document doc = doc_without_paper(300, 300);
    doc.layers.push_back(layer_new(2, "top"));
    doc.active = 0;
    paint(doc.layers[0], 0, 0, 4, 4, {0, 0, 200, 200});
    // A clipped layer over the active one shows where the stroke adds alpha, too.
    paint(doc.layers[1], 0, 0, 300, 300, {0, 255, 0, 255});
    doc.layers[1].clip = true;
    // The clone is expected to share its tiles with the original. Comparing tile addresses at the
    // end therefore shows whether compositing replaced the layer's tile.
    const Document before = document_clone(doc);

    Stroke stroke = stroke_new(Brush{}, Rgb{255, 0, 0}, false, false, 300, 300);
    CoverageTile& cov = tile_mut(stroke.coverage, TileKey{0, 0});
    cov.v[tile_index(2, 2)] = 65535;  // over the existing pixels
    cov.v[tile_index(9, 9)] = 65535;  // where the layer is empty
    CoverageTile& cov2 = tile_mut(stroke.coverage, TileKey{1, 1});
    cov2.v[tile_index(260, 270)] = 65535;  // a tile the layer does not have

    const auto tile = composite_tile(doc, 0, 0, &stroke, 0, false);
    // Expected: the layer's tile with the stroke applied, then the clipped green on top.
    Tile expect = *tile_get(doc.layers[0].tiles, TileKey{0, 0});
    // The stroke goes onto a copy of the tile, and the result is written into a cloned document,
    // so `doc` itself stays as it was for the checks below.
    apply_stroke_tile(stroke, 0, 0, expect.px.data());
    Document manual = document_clone(doc);
    std::copy(expect.px.begin(), expect.px.end(),
              layer_tile_mut(manual.layers[0], 0, 0).px.begin());
    EXPECT_EQ(tile, composite_tile(manual, 0, 0, nullptr, 0, false));
    EXPECT_EQ(pixel_of(tile, 256, 9, 9), (Px{0, 255, 0, 255}));  // stroke alpha, clipped green
    EXPECT_EQ(pixel_of(tile, 256, 20, 20), (Px{0, 0, 0, 0}));

    const auto far = composite_tile(doc, 1, 1, &stroke, 0, false);
    // Canvas pixel (260, 270) is (4, 14) inside tile (1, 1), whose rows are 44 pixels wide.
    EXPECT_EQ(pixel_of(far, 44, 4, 14), (Px{0, 255, 0, 255}));
    // Without the stroke nothing is there.
    EXPECT_EQ(pixel_of(composite_tile(doc, 1, 1, nullptr, 0, false), 44, 4, 14), (Px{0, 0, 0, 0}));

    // The document is untouched: same tiles, no tile added.
    ASSERT_EQ(doc.layers[0].tiles.size(), 1u);
    EXPECT_EQ(tile_get(doc.layers[0].tiles, TileKey{0, 0}),
              tile_get(before.layers[0].tiles, TileKey{0, 0}));
    // layer_pixel packs alpha in the top byte, then blue, green and red: {0, 0, 200, 200} reads as
    // 0xC8C80000, 200 being 0xC8.
    EXPECT_EQ(layer_pixel(doc, 0, 2, 2), 0xC8C80000u);
    EXPECT_EQ(layer_pixel(doc, 0, 9, 9), 0u);

    // A stroke on another layer than the active one is not shown.
    doc.active = 1;
    EXPECT_EQ(composite_tile(doc, 1, 1, &stroke, 0, false),
              composite_tile(doc, 1, 1, nullptr, 0, false));
}

TEST(FrameToFlatten, RaisedToOneOnlyOverABackground) {
    Document doc = document_new(4, 4);
    EXPECT_EQ(frame_to_flatten(doc), 0u);
    doc.layers.push_back(layer_new(2, "b"));
    doc.anim = Anim{12, 1, 0.3f, true};
    EXPECT_EQ(frame_to_flatten(doc), 1u);
    doc.active = 1;
    EXPECT_EQ(frame_to_flatten(doc), 1u);
    doc.active = 0;
    // Without a background, layer 0 is a frame in its own right, so the active index 0 is kept.
    doc.anim->background = false;
    EXPECT_EQ(frame_to_flatten(doc), 0u);
}

TEST(FlattenDocument, ParallelEqualsSerialAndTheTiles) {
    Document doc = random_document(11);
    doc.paper = Rgb{255, 255, 255};
    // A single thread serves as the serial result. Any dependence on how tiles are shared out
    // among threads would show as a byte difference.
    const RgbaImage one = with_thread_count(1, [&] { return flatten_document(doc, 0); });
    const RgbaImage many = with_thread_count(8, [&] { return flatten_document(doc, 0); });
    ASSERT_EQ(one.pixels, many.pixels);
    // The same as the tiles composited one by one (in key order), un-premultiplied.
    const auto keys = canvas_tile_keys(doc.width, doc.height);
    const auto tiles =
        with_thread_count(8, [&] { return composite_tiles(doc, keys, nullptr, 0, false); });
    ASSERT_EQ(tiles.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t cw = std::min<size_t>(doc.width - keys[i].tx * 256u, 256);
        EXPECT_EQ(tiles[i], composite_tile(doc, keys[i].tx, keys[i].ty, nullptr, 0, false));
        const Px p = pixel_of(tiles[i], cw, 5, 7);
        // The sample at (5, 7) must exist in every tile. The narrowest here are 301 - 256 = 45
        // wide and 299 - 256 = 43 high; the 1 to 4 pixel columns of a mostly_normal drawing would
        // not hold it.
        const Px q = image_pixel(one, keys[i].tx * 256 + 5, keys[i].ty * 256 + 7);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(q[c], unpremultiply(p[c], p[3]));
        EXPECT_EQ(q[3], p[3]);
    }
}

}  // namespace
}  // namespace ivelorn
