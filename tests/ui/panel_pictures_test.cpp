/*
 * Checks the small pictures shown in panels and the cache that holds their textures. Layer
 * thumbnails and brush previews are plain RGBA buffers made on the CPU, so their bytes are
 * compared directly. same_tiles and brush_preview_key tell whether the source of a picture has
 * changed, and TextureCache stores a stamp beside each texture for the same purpose. The cache
 * test uses recorded textures to see when each one is released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/layer_ops.h"
#include "ui/brush_preview.h"
#include "ui/layer_thumbnail.h"
#include "ui/texture_cache.h"
#include "ui_test_util.h"

namespace ivelorn {
namespace {

// The short side is cut down, not rounded: 2000 * 64 / 3000 is 42.67 and gives 42, and 2999 beside
// 3000 gives 63. A result below 1 is raised to 1, as for 16384 x 1, and a layer smaller than 64 is
// scaled up.
TEST(LayerThumbnail, LongSideIs64AndShortSideAtLeast1) {
    const struct {
        uint32_t w, h;
        ThumbnailSize want;
    } cases[] = {
        {100, 4000, {1, 64}}, {3000, 2000, {64, 42}}, {4096, 4096, {64, 64}}, {1, 1, {64, 64}},
        {16384, 1, {64, 1}},  {3, 7, {27, 64}},       {2999, 3000, {63, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(thumbnail_size(c.w, c.h), c.want);
    }
    // The long side never falls to 63 through rounding of 64 / side.
    for (uint32_t side = 1; side <= 16384; side += 97) {
        EXPECT_EQ(thumbnail_size(side, 1).width, 64u) << side;
    }
}

// The 128 x 64 canvas shrinks to 64 x 32, so each thumbnail pixel stands for a 2 x 2 block and
// takes one pixel of it without blending. Canvas pixel (5, 3) therefore lands on thumbnail pixel
// (2, 1).
TEST(LayerThumbnail, SamplesNearestFromTheLayersOwnPixels) {
    Document doc = document_new(128, 64);
    Layer& l = doc.layers[0];
    l.opacity = 0.25f;  // not applied
    l.visible = false;  // nor this
    Tile& t = layer_tile_mut(l, 0, 0);
    // Thumbnail pixel (x, y) reads canvas pixel (2x + 1, 2y + 1).
    const size_t i = tile_index(5, 3) * 4;
    t.px[i] = 100;
    t.px[i + 3] = 128;
    const std::vector<uint8_t> px = layer_thumbnail(doc, 0);
    ASSERT_EQ(px.size(), 64u * 32 * 4);
    const size_t at = (1 * 64 + 2) * 4;
    EXPECT_EQ(px[at], 100);
    EXPECT_EQ(px[at + 3], 128);
    // Only the red and alpha bytes written above may be non-zero, which shows that the sample did
    // not spill into neighbouring pixels.
    EXPECT_EQ(std::count(px.begin(), px.end(), 0), ptrdiff_t(px.size() - 2));
}

TEST(LayerThumbnail, SameTilesComparesWhichTileSitsWhere) {
    Document doc = document_new(600, 300);
    layer_tile_mut(doc.layers[0], 0, 0).px.fill(9);
    layer_tile_mut(doc.layers[0], 1, 0).px.fill(9);
    // While this copy holds the tiles, a write through layer_tile_mut cannot change them in place,
    // so the copy keeps the old state to compare with.
    const TileMap<Tile> kept = doc.layers[0].tiles;  // shares the tiles
    EXPECT_TRUE(same_tiles(kept, doc.layers[0].tiles));
    // A write copies the shared tile first: the maps now differ.
    layer_tile_mut(doc.layers[0], 1, 0).px[0] = 1;
    EXPECT_FALSE(same_tiles(kept, doc.layers[0].tiles));
    TileMap<Tile> more = kept;
    more.emplace(TileKey{2, 0}, Shared<Tile>::zeroed());
    // Both argument orders are tried: a comparison that only walked the smaller map would find
    // each of its tiles in the larger one and miss the extra tile.
    EXPECT_FALSE(same_tiles(kept, more));
    EXPECT_FALSE(same_tiles(more, kept));
}

// Textures are recorded in the order they are made: made[0] is the first "a", made[1] is "b" and
// made[2] is the second "a". Putting an entry counts as drawing it, so both survive the first
// end_frame.
TEST(TextureCache, DropsWhatAFrameDidNotDrawAndReleasesReplacedTextures) {
    auto textures = std::make_shared<RecordingTextures>();
    const uint8_t px[4] = {};
    {
        TextureCache<int> cache(textures);
        cache.put("a", 1, "t", 1, 1, px);
        cache.put("b", 1, "t", 1, 1, px);
        cache.end_frame();
        EXPECT_EQ(cache.size(), 2u);
        // Frame 2 draws only "a", with new content: the old texture goes at once.
        ASSERT_NE(cache.find("a"), nullptr);
        cache.put("a", 2, "t", 1, 1, px);
        EXPECT_TRUE(textures->made[0].released);
        cache.end_frame();
        // "b" was neither found nor put during the second frame, so end_frame dropped it.
        EXPECT_EQ(cache.find("b"), nullptr);
        EXPECT_TRUE(textures->made[1].released);
        EXPECT_EQ(cache.find("a")->stamp, 2);
        EXPECT_FALSE(textures->made[2].released);
    }
    EXPECT_TRUE(textures->made[2].released);  // the cache's end releases the rest
}

// The preview limits a brush so that its stroke fits the strip and stays visible: size 200 becomes
// 20, size 0.5 becomes 2, and opacity 0.1 is raised to 0.6.
TEST(BrushPreview, PaintsTheTextColourWithTheStrokesCoverage) {
    Brush huge;
    huge.size = 200;
    huge.opacity = 0.1f;
    const Brush b = preview_brush(huge);
    EXPECT_EQ(b.size, 20.0f);
    EXPECT_EQ(b.opacity, 0.6f);
    Brush tiny;
    tiny.size = 0.5f;
    EXPECT_EQ(preview_brush(tiny).size, 2.0f);

    const Color32 text{242, 242, 245, 255};
    const std::vector<uint8_t> px = render_brush_preview(Brush{}, text);
    ASSERT_EQ(px.size(), size_t(PREVIEW_WIDTH) * PREVIEW_HEIGHT * 4);
    size_t painted = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        const uint8_t a = px[i + 3];
        // Premultiplied: no channel above the alpha, so no dark or bright fringe.
        EXPECT_LE(px[i], a);
        if (a == 255) {
            // At full alpha the premultiplied red equals the text's own 242; at alpha 128 it would
            // be about 121.
            EXPECT_EQ(px[i], 242);
        }
        painted += a > 0;
    }
    EXPECT_GT(painted, 500u);
    // The wave's middle (x = 110, y = 22) is covered; the strip's corner is not.
    EXPECT_GT(px[(22 * PREVIEW_WIDTH + 110) * 4 + 3], 0);
    EXPECT_EQ(px[3], 0);
}

// The key must change with anything that alters the preview, or a cached picture would be shown
// for a brush it no longer matches.
TEST(BrushPreview, KeyChangesWithEveryFieldAndTheColour) {
    const Brush base;
    const Color32 text{242, 242, 245, 255};
    const std::string key = brush_preview_key(base, text);
    EXPECT_EQ(brush_preview_key(base, text), key);
    // Changes one field on a fresh copy of the base brush, so each expectation tests that field
    // alone.
    auto differs = [&](auto change) {
        Brush b = base;
        change(b);
        return brush_preview_key(b, text) != key;
    };
    EXPECT_TRUE(differs([](Brush& b) { b.name = "Other"; }));
    EXPECT_TRUE(differs([](Brush& b) { b.size += 1; }));
    EXPECT_TRUE(differs([](Brush& b) { b.jitter = 0.5f; }));
    // With six decimals 1e-7 would read as 0.000000, so the key has to carry floats at finer
    // precision.
    EXPECT_TRUE(differs([](Brush& b) { b.scatter = 1e-7f; }));
    EXPECT_TRUE(differs([](Brush& b) { b.buildup = true; }));
    // The preview is painted in the text colour, so going from light to dark text needs a new
    // picture even for the same brush.
    EXPECT_NE(brush_preview_key(base, Color32{29, 29, 31, 255}), key);
}

}  // namespace
}  // namespace ivelorn
