/*
 * Checks the operations on the layer list and on the whole canvas. Most tests build a small
 * document, paint a few marked pixels with premultiplied bytes, run one operation and then read
 * back pixels, tile counts, the active index, the ids and the selection. Layers are stored bottom
 * to top, and cloned documents share their tiles, so tests compare tile addresses to see that
 * pixels were not copied or touched. Scaling is compared byte for byte with a slower route through
 * whole pictures.
 */
#include "engine/layer_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "engine/alpha_convert.h"
#include "engine/composite.h"
#include "engine/numeric.h"
#include "engine/paint_test_util.h"
#include "engine/parallel.h"
#include "engine/resample.h"

namespace ivelorn {
namespace {

using test::paint;
using test::Px;

// layer_pixel packs red in the lowest byte and alpha in the highest; this takes the four apart in
// that order.
Px px_at(const Document& doc, size_t layer, int x, int y) {
    const uint32_t v = layer_pixel(doc, layer, x, y);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<std::string> names(const Document& doc) {
    std::vector<std::string> out;
    for (const Layer& l : doc.layers) out.push_back(l.name);
    return out;
}

// A 300 x 64 drawing (two tile columns) with the named empty layers.
Document with_layers(std::initializer_list<const char*> list) {
    Document doc = document_new(300, 64);
    // The layer made by document_new is removed but its id stays used, so the first layer named
    // here gets id 2.
    doc.layers.clear();
    for (const char* n : list) doc.layers.push_back(layer_new(doc.next_layer_id++, n));
    return doc;
}

// One selected pixel, off both axes of symmetry. Tests use it to see whether an operation keeps,
// moves or clears the selection.
TileMap<MaskTile> some_selection() {
    TileMap<MaskTile> sel;
    tile_mut(sel, TileKey{0, 0}).v[tile_index(3, 4)] = 255;
    return sel;
}

TEST(LayerNames, UniqueLayerName) {
    struct Case {
        std::initializer_list<const char*> layers;
        const char* want;
    };
    // The expected name uses the lowest number not yet taken by an exact match, counting from 1
    // and ignoring how many layers there are.
    const Case cases[] = {
        {{}, "Layer 1"},
        {{"Layer 1", "Layer 3"}, "Layer 2"},
        {{"layer 1"}, "Layer 1"},  // case matters
        {{"Layer 1", "layer 2"}, "Layer 2"},
        {{"Layer 01", "Layer 1"}, "Layer 2"},  // no leading zeros
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unique_layer_name(with_layers(c.layers).layers), c.want);
    }
}

TEST(LayerList, AddDuplicateDeleteBookkeeping) {
    Document doc = with_layers({"A", "B", "C"});  // ids 2, 3, 4
    doc.active = 0;
    // The new layer goes directly above the active one, not on top of the stack, and becomes
    // active itself.
    add_layer(doc, "N");
    EXPECT_EQ(names(doc), (std::vector<std::string>{"A", "N", "B", "C"}));
    EXPECT_EQ(doc.active, 1u);
    EXPECT_EQ(doc.layers[1].id, 5u);
    EXPECT_EQ(doc.next_layer_id, 6u);

    Document sky = with_layers({"Sky"});
    // Painting 300 pixels wide creates tile (1, 0), so the address comparison further down
    // compares real tiles and not two nulls.
    paint(sky.layers[0], 0, 0, 300, 2, {1, 2, 3, 4});
    sky.layers[0].opacity = 0.4f;
    sky.layers[0].blend = BlendMode::Screen;
    duplicate_layer(sky, 0);
    // Duplicates the copy, not the original, hence the name with two suffixes and an id higher
    // than both others.
    duplicate_layer(sky, 1);
    EXPECT_EQ(names(sky), (std::vector<std::string>{"Sky", "Sky copy", "Sky copy copy"}));
    EXPECT_EQ(sky.active, 2u);
    EXPECT_LT(sky.layers[0].id, sky.layers[1].id);
    EXPECT_LT(sky.layers[1].id, sky.layers[2].id);
    EXPECT_EQ(sky.layers[2].opacity, 0.4f);
    EXPECT_EQ(sky.layers[2].blend, BlendMode::Screen);
    // The copy shares the pixels rather than copying them.
    EXPECT_EQ(tile_get(sky.layers[2].tiles, TileKey{1, 0}),
              tile_get(sky.layers[0].tiles, TileKey{1, 0}));
    duplicate_layer(sky, 7);  // past the end: nothing
    EXPECT_EQ(sky.layers.size(), 3u);

    Document three = with_layers({"A", "B", "C"});
    three.active = 2;
    // The active top layer goes, so index 2 would point past the end; it has to drop to 1.
    delete_layer(three, 2);
    EXPECT_EQ(names(three), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(three.active, 1u);

    three = with_layers({"A", "B", "C"});
    three.active = 1;
    // Here index 1 stays valid after the removal and now means C, the layer that moved into the
    // gap.
    delete_layer(three, 1);
    EXPECT_EQ(names(three), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(three.active, 1u);

    Document one = with_layers({"only"});
    // A document must keep at least one layer, so deleting the last one does nothing, just like an
    // index past the end.
    delete_layer(one, 0);
    delete_layer(one, 5);
    EXPECT_EQ(names(one), (std::vector<std::string>{"only"}));
}

TEST(LayerList, MoveFollowsTheActiveLayer) {
    Document doc = with_layers({"A", "B", "C"});
    doc.active = 2;
    move_layer(doc, 2, MoveDirection::Up);    // top up: nothing
    move_layer(doc, 0, MoveDirection::Down);  // bottom down: nothing
    EXPECT_EQ(names(doc), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(doc.active, 2u);
    // Moving swaps two neighbours. The active index belongs to the layer, not the position, so it
    // goes from 2 to 1 along with C.
    move_layer(doc, 2, MoveDirection::Down);
    EXPECT_EQ(names(doc), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(doc.active, 1u);  // followed C
    move_layer(doc, 0, MoveDirection::Up);
    EXPECT_EQ(names(doc), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(doc.active, 0u);  // C was the neighbour, and moved down
    move_layer(doc, 1, MoveDirection::Up);
    EXPECT_EQ(doc.active, 0u);  // neither index was active
}

TEST(MergeDown, HiddenClippedAndIndexZero) {
    Document doc = with_layers({"low", "up"});
    paint(doc.layers[0], 0, 0, 4, 4, {0, 0, 200, 200});
    // The upper layer reaches into tile (1, 0), where the lower one has no tile. The cases below
    // differ in whether merging adds it.
    paint(doc.layers[1], 0, 0, 300, 8, {255, 0, 0, 255});
    // The clone serves both as a fresh start for the later cases and as a check that merging never
    // writes into shared tiles.
    const Document before = document_clone(doc);

    // Index 0 has nothing below: nothing happens.
    merge_layer_down(doc, 0);
    // Index 2 is past the end and is ignored in the same way.
    merge_layer_down(doc, 2);
    EXPECT_EQ(doc.layers.size(), 2u);

    // A hidden upper layer is dropped without touching the lower one.
    doc.layers[1].visible = false;
    doc.active = 1;
    // The active layer is the one that disappears, so the active index falls to the layer below
    // it.
    merge_layer_down(doc, 1);
    ASSERT_EQ(names(doc), (std::vector<std::string>{"low"}));
    EXPECT_EQ(doc.active, 0u);
    EXPECT_EQ(doc.layers[0].tiles.size(), 1u);
    // The same tile object as before shows that the lower layer was not rewritten, not merely that
    // it looks the same.
    EXPECT_EQ(tile_get(doc.layers[0].tiles, TileKey{0, 0}),
              tile_get(before.layers[0].tiles, TileKey{0, 0}));

    // A clipped upper layer paints only over existing pixels, keeps their alpha, adds no tile.
    doc = document_clone(before);
    doc.layers[1].clip = true;
    doc.layers[1].opacity = 0.5f;
    merge_layer_down(doc, 1);
    ASSERT_EQ(doc.layers.size(), 1u);
    EXPECT_EQ(doc.layers[0].name, "low");
    EXPECT_EQ(doc.layers[0].tiles.size(), 1u);
    const Px merged = px_at(doc, 0, 1, 1);
    // Alpha stays at the lower layer's 200 although an opaque colour was laid over it at half
    // opacity.
    EXPECT_EQ(merged[3], 200);
    EXPECT_GT(merged[0], 0);
    // The upper layer has paint here but the lower one has none, so clipping leaves the pixel
    // empty.
    EXPECT_EQ(px_at(doc, 0, 10, 1), (Px{0, 0, 0, 0}));
    // The undo copy kept the old pixels.
    EXPECT_EQ(px_at(before, 0, 1, 1), (Px{0, 0, 200, 200}));

    // An unclipped layer creates the tiles it needs and matches the composite of the two.
    doc = document_clone(before);
    // Without paper the composite shows the layers alone, so its alpha is compared too.
    doc.paper.reset();
    // Has to be taken before the merge, since afterwards the two separate layers no longer exist.
    const auto composed = composite_tile(doc, 1, 0, nullptr, 0, false);
    merge_layer_down(doc, 1);
    EXPECT_EQ(doc.layers[0].tiles.size(), 2u);
    EXPECT_EQ(px_at(doc, 0, 260, 3), (Px{255, 0, 0, 255}));
    EXPECT_EQ(composite_tile(doc, 1, 0, nullptr, 0, false), composed);
}

TEST(Flatten, NamesLayerOneAndLeavesOutPaperAndHiddenLayers) {
    Document doc = with_layers({"Background", "Ink", "Hidden"});
    doc.paper = Rgb{255, 255, 255};
    doc.selection = some_selection();
    paint(doc.layers[0], 0, 0, 2, 2, {0, 0, 255, 255});
    // Overlaps the blue square at x = 1, so that pixel shows which layer ends up on top.
    paint(doc.layers[1], 1, 0, 3, 1, {255, 0, 0, 255});
    paint(doc.layers[2], 5, 5, 6, 6, {0, 255, 0, 255});
    doc.layers[2].visible = false;
    // Read first because flattening takes this id for its new layer and moves the counter on by
    // one.
    const uint64_t next = doc.next_layer_id;
    flatten_layers(doc);
    ASSERT_EQ(doc.layers.size(), 1u);
    EXPECT_EQ(doc.layers[0].name, "Layer 1");
    EXPECT_EQ(doc.layers[0].id, next);
    EXPECT_EQ(doc.next_layer_id, next + 1);
    EXPECT_EQ(doc.active, 0u);
    EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px_at(doc, 0, 1, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px_at(doc, 0, 5, 5), (Px{0, 0, 0, 0}));    // hidden layer dropped
    EXPECT_EQ(px_at(doc, 0, 10, 10), (Px{0, 0, 0, 0}));  // no paper in the layer
    EXPECT_TRUE(doc.selection.has_value());
    EXPECT_EQ(doc.paper, (Rgb{255, 255, 255}));
}

TEST(Flatten, FlipBookKeepsTheFrameOverTheBackground) {
    Document doc = with_layers({"bg", "f1", "f2", "f3", "f4"});
    // Layer i paints pixel i of the top row and nothing else, so each pixel tells whether its
    // layer went into the result.
    for (int i = 0; i < 5; ++i) paint(doc.layers[i], i, 0, i + 1, 1, {255, 255, 255, 255});
    doc.anim = Anim{12, 2, 0.3f, true};
    // Index 2 is f2, the frame being shown. The background and this frame should remain, at x = 0
    // and x = 2, and the other frames should go.
    doc.active = 2;
    flatten_layers(doc);
    ASSERT_EQ(doc.layers.size(), 1u);
    EXPECT_TRUE(doc.anim.has_value());
    EXPECT_EQ(px_at(doc, 0, 0, 0)[3], 255);
    EXPECT_EQ(px_at(doc, 0, 2, 0)[3], 255);
    for (int x : {1, 3, 4}) EXPECT_EQ(px_at(doc, 0, x, 0)[3], 0) << x;  // no onion skins
}

TEST(CanvasFlips, PixelsMoveAndTheSelectionRule) {
    Document doc = document_new(300, 5);
    // Two different marks in opposite corners, (0, 0) and (299, 4), so a flip along the wrong axis
    // cannot pass.
    paint(doc.layers[0], 0, 0, 1, 1, {10, 20, 30, 255});
    paint(doc.layers[0], 299, 4, 300, 5, {0, 0, 40, 40});
    doc.selection = some_selection();
    flip_canvas_horizontal(doc);
    EXPECT_EQ(px_at(doc, 0, 299, 0), (Px{10, 20, 30, 255}));
    EXPECT_EQ(px_at(doc, 0, 0, 4), (Px{0, 0, 40, 40}));
    EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{0, 0, 0, 0}));
    ASSERT_TRUE(doc.selection.has_value());
    // The horizontal flip leaves the selection where it was: the pixel is still at x = 3, not
    // mirrored to 296. The vertical flip below clears it instead.
    EXPECT_EQ(tile_get(*doc.selection, TileKey{0, 0})->v[tile_index(3, 4)], 255);

    flip_canvas_vertical(doc);
    EXPECT_EQ(px_at(doc, 0, 299, 4), (Px{10, 20, 30, 255}));
    EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{0, 0, 40, 40}));
    EXPECT_FALSE(doc.selection.has_value());
    // The tile that became empty is gone.
    EXPECT_EQ(doc.layers[0].tiles.size(), 2u);
}

TEST(CanvasRotate, ThreeHundredByTwoHundred) {
    for (bool clockwise : {true, false}) {
        Document doc = document_new(300, 200);
        // An empty layer must come through the turn without gaining tiles.
        doc.layers.push_back(layer_new(doc.next_layer_id++, "empty"));
        paint(doc.layers[0], 0, 0, 1, 1, {9, 8, 7, 255});
        paint(doc.layers[0], 299, 0, 300, 1, {0, 50, 0, 100});
        doc.selection = some_selection();
        // A clockwise turn sends (x, y) to (199 - y, x), the other way sends it to (y, 299 - x),
        // and the sides change places.
        rotate_canvas_90(doc, clockwise);
        EXPECT_EQ(doc.width, 200u);
        EXPECT_EQ(doc.height, 300u);
        EXPECT_FALSE(doc.selection.has_value());
        EXPECT_TRUE(doc.layers[1].tiles.empty());
        if (clockwise) {
            EXPECT_EQ(px_at(doc, 0, 199, 0), (Px{9, 8, 7, 255}));     // top-left -> top-right
            EXPECT_EQ(px_at(doc, 0, 199, 299), (Px{0, 50, 0, 100}));  // top-right -> bottom-right
        } else {
            EXPECT_EQ(px_at(doc, 0, 0, 299), (Px{9, 8, 7, 255}));  // top-left -> bottom-left
            EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{0, 50, 0, 100}));   // top-right -> top-left
        }
        // Four turns the same way give the original back.
        for (int i = 0; i < 3; ++i) rotate_canvas_90(doc, clockwise);
        EXPECT_EQ(doc.width, 300u);
        EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{9, 8, 7, 255}));
        EXPECT_EQ(px_at(doc, 0, 299, 0), (Px{0, 50, 0, 100}));
    }
}

TEST(CanvasResize, PlacementWithoutScaling) {
    Document doc = document_new(100, 100);
    paint(doc.layers[0], 0, 0, 100, 100, {100, 50, 0, 200});
    doc.selection = some_selection();
    doc.active = 0;
    // The old picture is placed with its corner at (50, 50), so its 100 pixels cover 50 to 149 and
    // the rest stays transparent.
    resize_canvas(doc, 200, 200, false, 50, 50);
    EXPECT_EQ(doc.width, 200u);
    EXPECT_FALSE(doc.selection.has_value());
    EXPECT_EQ(px_at(doc, 0, 49, 49), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px_at(doc, 0, 50, 50), (Px{100, 50, 0, 200}));
    EXPECT_EQ(px_at(doc, 0, 149, 149), (Px{100, 50, 0, 200}));
    EXPECT_EQ(px_at(doc, 0, 150, 100), (Px{0, 0, 0, 0}));

    // Sizes out of range are brought to the nearest allowed value, 1 and MAX_CANVAS_SIDE, rather
    // than refused.
    resize_canvas(doc, 0, 99999, false, 0, 0);
    EXPECT_EQ(doc.width, 1u);
    EXPECT_EQ(doc.height, MAX_CANVAS_SIDE);
}

// The layer scaled through the resampler with the filter that the sizes call for.
RgbaImage expected_scaled(const Document& doc, uint32_t w, uint32_t h, ResampleFilter f) {
    RgbaImage img = layer_to_image(doc.width, doc.height, doc.layers[0].tiles);
    // The picture holds straight colour. Resampling has to weight colour by alpha, or the colour
    // of transparent pixels would bleed into visible ones; the last step before returning undoes
    // this.
    premultiply_pixels(img.pixels.data(), img.pixels.size() / 4);
    RgbaImage out = resample_rgba(img, w, h, f);
    unpremultiply_capped_pixels(out.pixels.data(), out.pixels.size() / 4);
    return out;
}

TEST(CanvasResize, ScalingChoosesTheFilter) {
    Document src = document_new(100, 100);
    std::mt19937 rng(3);
    // Blocks of 5 x 5 pixels give many hard edges, where the two filters differ most.
    for (int y = 0; y < 100; y += 5) {
        for (int x = 0; x < 100; x += 5) {
            // Setting the lowest bit keeps alpha above zero, so the remainders below never divide
            // by zero. They also keep each colour below its alpha.
            const uint8_t a = static_cast<uint8_t>(rng() | 1);
            paint(src.layers[0], x, y, x + 5, y + 5,
                  {uint8_t(rng() % a), uint8_t(rng() % a), uint8_t(rng() % a), a});
        }
    }
    src.layers.push_back(layer_new(src.next_layer_id++, "empty"));
    // want is the filter the resize should pick, and other is the one it should not.
    struct Case {
        uint32_t w, h;
        ResampleFilter want, other;
    };
    // Catmull-Rom is for enlarging. As soon as one side shrinks, as in 200 x 50, the triangle
    // filter is used for both directions.
    const Case cases[] = {
        {200, 200, ResampleFilter::CatmullRom, ResampleFilter::Triangle},
        {200, 50, ResampleFilter::Triangle, ResampleFilter::CatmullRom},  // one side shrinks
        {60, 60, ResampleFilter::Triangle, ResampleFilter::CatmullRom},
    };
    for (const Case& c : cases) {
        Document doc = document_clone(src);
        resize_canvas(doc, c.w, c.h, true, 1000, 1000);  // the offset is ignored when scaling
        ASSERT_EQ(doc.width, c.w);
        const RgbaImage got = layer_to_image(doc.width, doc.height, doc.layers[0].tiles);
        EXPECT_EQ(got.pixels, expected_scaled(src, c.w, c.h, c.want).pixels) << c.w << "x" << c.h;
        // Makes sure the test can tell the filters apart; if both gave equal bytes, the check
        // above would prove nothing.
        EXPECT_NE(got.pixels, expected_scaled(src, c.w, c.h, c.other).pixels) << c.w << "x" << c.h;
        EXPECT_TRUE(doc.layers[1].tiles.empty());
    }
}

// Scaling goes from tiles to tiles; its bytes are those of the layer's straight picture resampled
// and put back: tiles that come out empty are dropped, a missing tile reads as transparent, tiles
// off the canvas are not read, and colour bytes above their alpha (which no painting makes, but a
// damaged file may hold) go through the same round trip.
TEST(CanvasResize, ScalingGivesTheBytesOfStraightPictures) {
    // The canvas spans three tile columns and two rows. Tiles (1, 0) and (2, 1) are never made,
    // which covers the missing-tile case.
    Document src = document_new(600, 300);
    std::mt19937 rng(11);
    // Fills a tile with raw random bytes, so colours may exceed their alpha. With visible false
    // every fourth byte, the alpha, is zeroed.
    auto random_tile = [&](int32_t tx, int32_t ty, bool visible) {
        Tile& t = layer_tile_mut(src.layers[0], tx, ty);
        for (size_t i = 0; i < t.px.size(); ++i) {
            t.px[i] = uint8_t(rng());
            if (i % 4 == 3 && !visible) t.px[i] = 0;
        }
    };
    random_tile(0, 0, true);
    random_tile(2, 0, false);  // colour without alpha: nothing visible
    random_tile(0, 1, true);
    random_tile(1, 1, true);
    // Starts at pixel 1792 on both axes. If it were read, its bytes would show up in the scaled
    // result.
    random_tile(7, 7, true);                    // off the canvas
    for (size_t i = 0; i < TILE_PIXELS; ++i) {  // one tile of valid premultiplied pixels
        uint8_t* p = &layer_tile_mut(src.layers[0], 1, 1).px[i * 4];
        // Lowers each colour to its alpha at most, so that ordinary pixels are covered next to the
        // invalid ones.
        for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
    }
    // Includes exact halving and doubling, one side growing while the other shrinks, a single
    // pixel, and 512 x 256, which ends exactly on tile borders.
    const std::pair<uint32_t, uint32_t> sizes[] = {{300, 150}, {700, 500}, {250, 400}, {1, 1},
                                                   {512, 256}, {90, 2000}, {1200, 600}};
    for (auto [w, h] : sizes) {
        const ResampleFilter f =
            w < src.width || h < src.height ? ResampleFilter::Triangle : ResampleFilter::CatmullRom;
        Document want = document_new(w, h);
        // The reference takes the long way round: the whole picture is scaled first and then cut
        // into tiles, which also drops the empty ones.
        set_layer_from_image(want, 0, expected_scaled(src, w, h, f), 0, 0);
        for (int threads : {1, 8}) {
            Document doc = document_clone(src);
            // The result must not depend on how the work is split, so the same size runs on one
            // thread and on eight.
            with_thread_count(threads, [&] { resize_canvas(doc, w, h, true, 0, 0); });
            const TileMap<Tile>& got_tiles = doc.layers[0].tiles;
            // With equal counts, finding each expected tile below also proves that there are no
            // surplus tiles.
            ASSERT_EQ(got_tiles.size(), want.layers[0].tiles.size()) << w << "x" << h;
            for (const auto& [key, tile] : want.layers[0].tiles) {
                const Tile* got = tile_get(got_tiles, key);
                ASSERT_TRUE(got) << w << "x" << h << " tile " << key.tx << "," << key.ty;
                EXPECT_TRUE(got->px == tile->px) << w << "x" << h << " tile " << key.tx << ","
                                                 << key.ty << " threads " << threads;
            }
        }
    }
}

TEST(CanvasCrop, RectangleRules) {
    Document doc = document_new(200, 100);
    paint(doc.layers[0], 10, 20, 11, 21, {1, 2, 3, 255});
    doc.selection = some_selection();
    crop_canvas(doc, Rect{10, 10, 10, 50});  // empty: nothing
    EXPECT_EQ(doc.width, 200u);
    // A crop that does nothing must not clear the selection either, whereas the real crop below
    // does.
    EXPECT_TRUE(doc.selection.has_value());
    // The rectangle holds left, top, right and bottom, with the last two exclusive: 110 - 10 = 100
    // wide and 70 - 20 = 50 high. Its corner (10, 20) becomes (0, 0).
    crop_canvas(doc, Rect{10, 20, 110, 70});
    EXPECT_EQ(doc.width, 100u);
    EXPECT_EQ(doc.height, 50u);
    EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{1, 2, 3, 255}));
    EXPECT_FALSE(doc.selection.has_value());

    // Extreme rectangles neither wrap nor crash: widths saturate, offsets move everything off.
    Document big = document_new(50, 50);
    paint(big.layers[0], 0, 0, 50, 50, {1, 1, 1, 255});
    // The true width is 4294967295, too large for an int32_t, so it has to be limited before it is
    // narrowed. The picture shifts by 2^31 pixels and falls off the canvas.
    crop_canvas(big, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    EXPECT_EQ(big.width, MAX_CANVAS_SIDE);
    EXPECT_TRUE(big.layers[0].tiles.empty());
    crop_canvas(big, Rect{INT32_MAX, 0, INT32_MIN, 10});  // negative width: nothing
    EXPECT_EQ(big.width, MAX_CANVAS_SIDE);
}

TEST(CanvasCrop, ContentBounds) {
    Document doc = with_layers({"a", "b"});
    // Layers without pixels have no bounds, which is reported as no value rather than as an empty
    // rectangle.
    EXPECT_FALSE(content_bounds(std::nullopt, doc.layers).has_value());
    paint(doc.layers[0], 3, 4, 5, 6, {0, 0, 0, 9});
    paint(doc.layers[1], 40, 2, 41, 3, {0, 0, 0, 9});
    doc.layers[1].visible = false;  // hidden layers count too
    // The union of both marks: left 3 and bottom 6 come from the first layer, top 2 and right 41
    // from the second.
    EXPECT_EQ(content_bounds(std::nullopt, doc.layers), (Rect{3, 2, 41, 6}));
    // A rectangle passed in takes precedence, and the layers' content is not added to it.
    EXPECT_EQ(content_bounds(Rect{1, 1, 2, 2}, doc.layers), (Rect{1, 1, 2, 2}));
}

TEST(LayerImages, SetLayerFromImagePlacement) {
    Document doc = document_new(300, 20);
    RgbaImage img = RgbaImage::blank(400, 30);  // larger than the canvas
    for (uint32_t y = 0; y < 30; ++y) {
        for (uint32_t x = 0; x < 400; ++x) {
            uint8_t* p = img.pixel(x, y);
            // Red repeats every 256 columns because of the cast, so column 299 holds 43. Colour is
            // straight here and becomes premultiplied once it is in the layer.
            p[0] = static_cast<uint8_t>(x), p[1] = 255, p[2] = 0, p[3] = 128;
        }
    }
    img.pixel(0, 0)[3] = 0;  // invisible pixels are not stored
    set_layer_from_image(doc, 0, img, 0, 0);
    EXPECT_EQ(doc.layers[0].tiles.size(), 2u);  // only tiles on the canvas
    EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(px_at(doc, 0, 5, 3), (Px{premultiply(5, 128), 128, 0, 128}));
    EXPECT_EQ(px_at(doc, 0, 299, 19), (Px{premultiply(43, 128), 128, 0, 128}));  // 299 & 255

    set_layer_from_image(doc, 0, img, -10, 0);  // drops the first ten columns
    // Canvas column 0 now shows picture column 10. The pixel made invisible above has fallen off
    // the left edge, so this one is filled.
    EXPECT_EQ(px_at(doc, 0, 0, 0), (Px{premultiply(10, 128), 128, 0, 128}));

    // Offsets at the ends of the range place nothing and never wrap.
    for (auto [ox, oy] :
         {std::pair{INT32_MAX, 0}, std::pair{0, INT32_MIN}, std::pair{INT32_MIN, INT32_MIN}}) {
        // Each call replaces what the layer held, so a picture placed wholly off the canvas leaves
        // no tiles behind.
        set_layer_from_image(doc, 0, img, ox, oy);
        EXPECT_TRUE(doc.layers[0].tiles.empty()) << ox << "," << oy;
    }

    // A picture whose buffer is shorter than its size is refused, the layer left alone.
    set_layer_from_image(doc, 0, img, 0, 0);
    // A 10 x 10 picture needs 400 bytes, but this one holds 12.
    RgbaImage broken{10, 10, PictureBytes(12, 255)};
    set_layer_from_image(doc, 0, broken, 0, 0);
    EXPECT_EQ(doc.layers[0].tiles.size(), 2u);
}

TEST(LayerImages, APictureBecomesANewLayerAboveTheActiveOne) {
    // The active index past the end puts the layer on top, like add_layer.
    for (const size_t active : {size_t{0}, size_t{1}, size_t{7}}) {
        SCOPED_TRACE(active);
        Document doc = document_new(300, 20);
        add_layer(doc, "top");
        // Set after add_layer, because that call changes the active index itself.
        doc.active = active;
        RgbaImage img = RgbaImage::blank(2, 2);
        std::fill(img.pixels.begin(), img.pixels.end(), uint8_t(255));
        add_picture_layer(doc, "picture", img, 5, -1);
        // Active 0 gives position 1, active 1 gives 2, and 7 is limited to 2, the top of the two
        // layers already there.
        const size_t at = std::min<size_t>(active + 1, 2);
        ASSERT_EQ(doc.layers.size(), 3u);
        EXPECT_EQ(doc.active, at);
        EXPECT_EQ(doc.layers[at].name, "picture");
        // The first layer has id 1 and "top" has id 2, so the picture gets the next one, wherever
        // it is placed.
        EXPECT_EQ(doc.layers[at].id, 3u);
        EXPECT_EQ(px_at(doc, at, 5, 0), (Px{255, 255, 255, 255}));
        EXPECT_EQ(px_at(doc, at, 6, 1), (Px{0, 0, 0, 0}));  // its first row fell above the canvas
    }
}

TEST(LayerImages, RoundTripIsLossless) {
    // 260 columns cross the border at 256, so both tiles take part in the round trip.
    Document doc = document_new(260, 3);
    std::mt19937 rng(5);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 260; ++x) {
            const uint8_t a = static_cast<uint8_t>(rng());
            // The remainder by a + 1 allows 0 to a inclusive, so colour never exceeds alpha. Zero
            // alpha forces zero colour, because invisible pixels are not stored and their colour
            // could not come back.
            const uint8_t c = a ? static_cast<uint8_t>(rng() % (a + 1u)) : 0;
            paint(doc.layers[0], x, y, x + 1, y + 1, {c, uint8_t(a / 2), 0, a});
        }
    }
    const Document before = document_clone(doc);
    const RgbaImage img = layer_to_image(doc.width, doc.height, doc.layers[0].tiles);
    // The picture holds straight colour, so each pixel is divided by its alpha and multiplied
    // again in 8 bits; both roundings together must return the original byte.
    set_layer_from_image(doc, 0, img, 0, 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 260; ++x) ASSERT_EQ(px_at(doc, 0, x, y), px_at(before, 0, x, y)) << x;
    }
}

}  // namespace
}  // namespace ivelorn
