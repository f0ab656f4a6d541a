/*
 * Checks how a document's selection is stored, combined, grown, shrunk, feathered and used to
 * split a layer. Masks go in as one byte per canvas pixel and are kept as tiles; the tests read
 * them back densely to compare values. An empty result is stored as no selection at all, which is
 * why many checks look at doc.selection rather than at its contents. Operations run one after
 * another on the same document, so the later checks in a test depend on the state the earlier ones
 * left.
 */
#include "engine/selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/bounds.h"
#include "engine/paint_test_util.h"

namespace ivelorn {
namespace {

std::vector<uint8_t> dense(const Document& doc) {
    return doc.selection ? selection_to_mask(*doc.selection, doc.width, doc.height)
                         : std::vector<uint8_t>(size_t{doc.width} * doc.height, 0);
}

TEST(Selection, StoringTakesANewIdOnlyWhenSomethingIsSelected) {
    Document doc = document_new(20, 20);
    std::vector<uint8_t> mask(400, 0);
    set_selection_from_mask(doc, mask);
    EXPECT_FALSE(doc.selection);
    EXPECT_EQ(doc.selection_id, 0u);
    // Coverage of 1 out of 255 already counts as something selected.
    mask[5] = 1;
    set_selection_from_mask(doc, mask);
    const uint64_t first = doc.selection_id;
    EXPECT_NE(first, 0u);
    set_selection_from_mask(doc, mask);
    // Storing an identical mask still takes a new, larger id: contents are not compared.
    EXPECT_GT(doc.selection_id, first + 0);
    const uint64_t second = doc.selection_id;
    set_selection_from_mask(doc, std::vector<uint8_t>(400, 0));
    EXPECT_FALSE(doc.selection);
    EXPECT_EQ(doc.selection_id, second);  // an emptied selection keeps its id
    // A short mask is refused.
    set_selection_from_mask(doc, std::vector<uint8_t>(399, 255));
    EXPECT_FALSE(doc.selection);
}

TEST(Selection, SelectAllInvertAndCombine) {
    Document doc = document_new(300, 300);
    select_all(doc);
    ASSERT_TRUE(doc.selection);
    // Tiles are 256 px wide, so 300 x 300 needs 2 x 2 of them. The corner tile runs past the
    // canvas, and its pixels from 300 on must stay 0, or they would count as selected outside the
    // picture.
    EXPECT_EQ(doc.selection->size(), 4u);
    const MaskTile& corner = *doc.selection->at({1, 1});
    EXPECT_EQ(corner.v[tile_index(299, 299)], 255);
    EXPECT_EQ(corner.v[tile_index(300, 299)], 0);
    EXPECT_EQ(corner.v[tile_index(299, 300)], 0);

    invert_selection(doc);  // all 255 inverted: nothing left
    EXPECT_FALSE(doc.selection);
    invert_selection(doc);  // nothing inverted: everything
    EXPECT_EQ(doc.selection->size(), 4u);

    std::vector<uint8_t> some(300 * 300, 0);
    // Sparse values of many strengths, zeros between them. Inverting twice must return each
    // exactly, as 255 - (255 - v) = v.
    for (size_t i = 0; i < some.size(); i += 7) some[i] = uint8_t(i * 31);
    combine_selection(doc, some, SelectCombine::New);
    invert_selection(doc);
    invert_selection(doc);
    EXPECT_EQ(dense(doc), some);

    combine_selection(doc, std::vector<uint8_t>(300 * 300, 255), SelectCombine::Subtract);
    EXPECT_FALSE(doc.selection);
    // Subtracting from no selection leaves none; it is not treated as everything selected.
    combine_selection(doc, some, SelectCombine::Subtract);
    EXPECT_FALSE(doc.selection);
    combine_selection(doc, some, SelectCombine(7));  // any other number adds
    EXPECT_EQ(dense(doc), some);
    std::vector<uint8_t> half(300 * 300, 128);
    combine_selection(doc, half, SelectCombine::Subtract);
    // Subtracting 128 keeps 255 - 128 = 127 parts of 255, rounded by the added 127. Here some[7]
    // is 7 * 31 = 217, so the result is (127 * 217 + 127) / 255 = 108.
    EXPECT_EQ(dense(doc)[7], uint8_t((127 * some[7] + 127) / 255));
}

// Distances count 1 for a straight step and 4/3 for a diagonal one, so (4, 1) is one diagonal and
// three straight steps: 4/3 + 3 = 13/3. The expected values fit 255 * (4.5 - distance), limited to
// 0..255 and cut to an integer: distance 4 gives 127, 13/3 gives 42, and 14/3 falls below 0.
TEST(Selection, GrowOfOnePixelFollowsTheChamfer) {
    Document doc = document_new(21, 21);
    std::vector<uint8_t> mask(21 * 21, 0);
    mask[10 * 21 + 10] = 255;
    set_selection_from_mask(doc, mask);
    grow_shrink_selection(doc, 4.0f);
    const auto m = dense(doc);
    const auto v = [&](int dx, int dy) { return m[size_t(10 + dy) * 21 + size_t(10 + dx)]; };
    EXPECT_EQ(v(0, 0), 255);
    EXPECT_EQ(v(1, 0), 255);
    EXPECT_EQ(v(3, 0), 255);
    EXPECT_EQ(v(4, 0), 127);  // distance 4
    EXPECT_EQ(v(4, 1), 42);   // 13/3
    EXPECT_EQ(v(4, 2), 0);    // 14/3
    EXPECT_EQ(v(0, -5), 0);
}

TEST(Selection, ShrinkAndOddAmounts) {
    Document doc = document_new(40, 30);
    select_all(doc);
    // With every pixel selected there is no unselected pixel to measure a distance from, so a
    // shrink of 3 px removes nothing.
    grow_shrink_selection(doc, -3.0f);  // the canvas edge is no seed
    EXPECT_EQ(dense(doc), std::vector<uint8_t>(40 * 30, 255));

    std::vector<uint8_t> soft(40 * 30, 200);
    // One pixel below 128 counts as outside, while its neighbours at 200 count as inside.
    soft[0] = 100;
    set_selection_from_mask(doc, soft);
    grow_shrink_selection(doc, -0.25f);
    EXPECT_EQ(dense(doc)[0], 0);  // below 128 is cleared by any shrink
    const auto before = dense(doc);
    grow_shrink_selection(doc, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(dense(doc), before);
    grow_shrink_selection(doc, 0.0f);
    EXPECT_EQ(dense(doc), before);
    // As a float this rounds up to 2147483648, one more than an int32_t can hold, so the amount
    // must be limited before any integer conversion.
    grow_shrink_selection(doc, float(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(dense(doc)[0], 255);  // the one pixel outside is reached; the inside keeps 200
    EXPECT_EQ(dense(doc)[1], 200);
    // All pixels are at 128 or above by now, as in the fully selected case, yet a shrink this
    // large still clears everything.
    grow_shrink_selection(doc, float(std::numeric_limits<int32_t>::min()));
    EXPECT_FALSE(doc.selection);
}

TEST(Selection, FeatherBoxRadius) {
    const struct {
        float radius;
        uint32_t want;
    } cases[] = {{0.0f, 1},
                 {-5.0f, 1},
                 {2.5f, 1},
                 {6.0f, 4},
                 {2.6f, 2},
                 {1e30f, MAX_CANVAS_SIDE},
                 {std::numeric_limits<float>::quiet_NaN(), 1},
                 {float(std::numeric_limits<int32_t>::max()), MAX_CANVAS_SIDE}};
    for (const auto& c : cases) EXPECT_EQ(feather_box_radius(c.radius), c.want) << c.radius;
}

// A straight edge (the left half selected) turns into a ramp 3r pixels to each side that is
// symmetric about the edge; rows agree, and far pixels keep full or no coverage.
TEST(Selection, FeatherRampsAStraightEdge) {
    Document doc = document_new(64, 8);
    std::vector<uint8_t> half(64 * 8, 0);
    for (uint32_t y = 0; y < 8; ++y) std::fill_n(half.begin() + y * 64, 32, uint8_t(255));
    set_selection_from_mask(doc, half);
    feather_selection(doc, 6.0f);  // box radius 4: the ramp reaches 12 px each side
    const auto m = dense(doc);
    for (uint32_t x = 0; x < 64; ++x) EXPECT_EQ(m[7 * 64 + x], m[x]) << x;
    // The last selected column is 31. With a reach of 12, column 19 sees only columns up to 31 and
    // stays full, while column 20 is the first to see an unselected one.
    for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(m[x], 255) << x;
    for (uint32_t x = 45; x < 64; ++x) EXPECT_EQ(m[x], 0) << x;
    for (uint32_t i = 0; i < 13; ++i) {
        // Columns 31 - i and 32 + i mirror each other about the edge, so their coverages add up to
        // 255, give or take 1 for rounding.
        EXPECT_NEAR(int(m[31 - i]) + int(m[32 + i]), 255, 1) << i;
        EXPECT_GE(m[31 - i], m[32 - i]) << i;
    }
    EXPECT_GT(m[21], 0);
    EXPECT_LT(m[21], 255);

    Document none = document_new(64, 8);
    feather_selection(none, 6.0f);
    EXPECT_FALSE(none.selection);
}

TEST(Selection, FromLayerAlphaAndSplit) {
    Document doc = document_new(300, 10);
    test::paint(doc.layers[0], 0, 0, 4, 1, {50, 50, 50, 200});
    // x = 280 falls in the second tile, which gives the split below a tile the selection does not
    // reach.
    test::paint(doc.layers[0], 280, 0, 281, 1, {10, 10, 10, 10});
    selection_from_layer_alpha(doc, 0);
    EXPECT_EQ(dense(doc)[3], 200);
    EXPECT_EQ(dense(doc)[280], 10);

    TileMap<MaskTile> sel;
    tile_mut(sel, {0, 0}).v[tile_index(1, 0)] = 255;
    tile_mut(sel, {0, 0}).v[tile_index(2, 0)] = 128;
    const SplitLayer split = split_layer_by_selection(doc.layers[0].tiles, sel);
    // The tile without a selection tile is shared, not copied.
    EXPECT_EQ(split.unselected.at({1, 0}).get(), doc.layers[0].tiles.at({1, 0}).get());
    const Tile& in = *split.selected.at({0, 0});
    const Tile& out = *split.unselected.at({0, 0});
    EXPECT_EQ(in.px[tile_index(1, 0) * 4 + 3], 200);
    EXPECT_EQ(out.px[tile_index(1, 0) * 4 + 3], 0);
    // Each part gets alpha times its share, rounded: 25727 / 255 and 25527 / 255 both give 100, so
    // the two halves add up to the original 200.
    EXPECT_EQ(in.px[tile_index(2, 0) * 4 + 3], (200 * 128 + 127) / 255);
    EXPECT_EQ(out.px[tile_index(2, 0) * 4 + 3], (200 * 127 + 127) / 255);
    EXPECT_EQ(out.px[tile_index(0, 0) * 4], 50);

    // A selection covering only transparent pixels produces no selected tile.
    TileMap<MaskTile> empty_part;
    // The layer tile exists but is transparent at (100, 5), so the selected part would hold no
    // visible pixel.
    tile_mut(empty_part, {0, 0}).v[tile_index(100, 5)] = 255;
    EXPECT_TRUE(split_layer_by_selection(doc.layers[0].tiles, empty_part).selected.empty());
}

}  // namespace
}  // namespace ivelorn
