/*
 * Checks how a document is built, how its canvas divides into 256-pixel tiles, and how layers
 * store and share those tiles. Test pixels are written through layer_tile_mut and read back
 * through layer_pixel, so both ends of the tile path are exercised. The clone tests compare tile
 * addresses as well as pixels, because copy-on-write shows only in which tile object a layer holds
 * after a write.
 */
#include "engine/document.h"

#include <gtest/gtest.h>

#include <thread>

namespace ivelorn {
namespace {

// Both sides are clamped on their own to 1..16384: 0 becomes 1, and 16385 becomes 16384 while a
// valid other side is kept. The first layer takes id 1, so the next id must already be 2.
TEST(DocumentNew, ClampsSidesAndStartsWithOneLayer) {
    struct Case {
        uint32_t w, h, want_w, want_h;
    } cases[] = {
        {0, 0, 1, 1}, {20000, 5, 16384, 5}, {300, 200, 300, 200}, {16384, 16385, 16384, 16384}};
    for (const Case& c : cases) {
        const Document d = document_new(c.w, c.h);
        EXPECT_EQ(d.width, c.want_w);
        EXPECT_EQ(d.height, c.want_h);
        // An assertion that ends the test, since the next lines index layers[0].
        ASSERT_EQ(d.layers.size(), 1u);
        EXPECT_EQ(d.layers[0].name, "Layer 1");
        EXPECT_EQ(d.layers[0].id, 1u);
        EXPECT_EQ(d.next_layer_id, 2u);
        EXPECT_EQ(d.active, 0u);
        EXPECT_EQ(d.paper, (Rgb{255, 255, 255}));
        EXPECT_FALSE(d.selection);
        EXPECT_EQ(d.selection_id, 0u);
        EXPECT_FALSE(d.anim);
    }
}

// The id comes from the caller, so whoever adds a layer to a document must also advance
// next_layer_id.
TEST(LayerNew, Defaults) {
    const Layer l = layer_new(7, "Ink");
    EXPECT_EQ(l.name, "Ink");
    EXPECT_EQ(l.id, 7u);
    EXPECT_EQ(l.opacity, 1.0f);
    EXPECT_TRUE(l.visible);
    EXPECT_FALSE(l.alpha_lock || l.clip || l.locked || l.reference);
    EXPECT_EQ(l.blend, BlendMode::Normal);
    EXPECT_TRUE(l.tiles.empty());
}

// Sides round up to whole tiles and x runs fastest: 300 x 600 gives two columns and three rows. A
// zero side gives no keys.
TEST(CanvasTileKeys, RowByRow) {
    struct Case {
        uint32_t w, h;
        std::vector<TileKey> want;
    } cases[] = {
        {256, 256, {{0, 0}}},
        {257, 1, {{0, 0}, {1, 0}}},
        {300, 600, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}},
        {0, 10, {}},
        {10, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(canvas_tile_keys(c.w, c.h), c.want) << c.w << "x" << c.h;
    EXPECT_EQ(canvas_tile_keys(16384, 16384).size(), 64u * 64u);
}

// A tile belongs to the canvas if at least one of its pixels does: width 257 reaches column 1,
// width 256 does not. For UINT32_MAX the rounded-up count is 16777216, so 16777215 is the last
// valid column; adding 255 in 32 bits would leave 254, which is zero tiles.
TEST(TileInCanvas, EdgesOfTheTileGrid) {
    struct Case {
        uint32_t w, h;
        TileKey k;
        bool want;
    } cases[] = {
        {300, 200, {0, 0}, true},
        {300, 200, {1, 0}, true},
        {300, 200, {2, 0}, false},
        {300, 200, {0, 1}, false},
        {256, 256, {1, 0}, false},
        {257, 257, {1, 1}, true},
        {300, 200, {-1, 0}, false},
        {300, 200, {0, -1}, false},
        {0, 0, {0, 0}, false},
        // The largest sides: the tile count is taken in 64 bits, so it does not wrap to 0.
        {UINT32_MAX, UINT32_MAX, {16777215, 16777215}, true},
        {UINT32_MAX, UINT32_MAX, {16777216, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tile_in_canvas(c.w, c.h, c.k), c.want)
            << c.w << "x" << c.h << " (" << c.k.tx << ", " << c.k.ty << ")";
    }
    const Document d = document_new(300, 200);
    EXPECT_TRUE(tile_in_canvas(d, {1, 0}));
    EXPECT_FALSE(tile_in_canvas(d, {2, 0}));
}

// Takes canvas coordinates that must not be negative: x = 260 selects tile column 1. The write
// creates a missing tile and copies a shared one first.
void put_pixel(Document& d, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &layer_tile_mut(d.layers[0], x >> 8, y >> 8).px[tile_index(x, y) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

TEST(LayerPixel, PackingAndOutside) {
    Document d = document_new(300, 200);
    EXPECT_EQ(layer_pixel(d, 0, 5, 5), 0u);  // no tiles at all
    put_pixel(d, 260, 10, 255, 0, 0, 255);
    // Red sits in the lowest byte and alpha in the highest, so the bytes 1, 2, 3, 4 below read as
    // 0x04030201.
    EXPECT_EQ(layer_pixel(d, 0, 260, 10), 0xFF0000FFu);
    put_pixel(d, 1, 2, 1, 2, 3, 4);
    EXPECT_EQ(layer_pixel(d, 0, 1, 2), 0x04030201u);
    EXPECT_EQ(layer_pixel(d, 0, 5, 5), 0u);  // inside a tile, never painted
    EXPECT_EQ(layer_pixel(d, 0, -1, 0), 0u);
    EXPECT_EQ(layer_pixel(d, 0, 300, 0), 0u);
    EXPECT_EQ(layer_pixel(d, 0, 0, 200), 0u);
    EXPECT_EQ(layer_pixel(d, 0, 0, -1), 0u);
}

TEST(DocumentClone, SharesTilesAndIsolatesWrites) {
    Document d = document_new(600, 300);
    put_pixel(d, 10, 10, 9, 9, 9, 9);
    put_pixel(d, 300, 10, 1, 1, 1, 1);
    // A new document has selection id 0 and no anim, so other values are needed to show that the
    // clone carries them over.
    d.selection_id = 42;
    d.anim = Anim{};
    // A plain pointer adds no owner; holding a shared handle here would itself force a copy on the
    // next write.
    const Tile* before = d.layers[0].tiles.at({0, 0}).get();

    const Document copy = document_clone(d);
    EXPECT_EQ(copy.layers[0].tiles.at({0, 0}).get(), before) << "clone must not copy pixels";
    EXPECT_EQ(copy.selection_id, 42u);
    EXPECT_EQ(copy.anim, d.anim);

    put_pixel(d, 10, 10, 200, 0, 0, 200);
    // The clone still owns the old tile, so its address cannot be reused for the new one and the
    // comparison is sound.
    EXPECT_NE(d.layers[0].tiles.at({0, 0}).get(), before) << "shared tile is copied on write";
    EXPECT_EQ(layer_pixel(copy, 0, 10, 10), 0x09090909u);
    EXPECT_EQ(layer_pixel(d, 0, 10, 10), 0xC80000C8u);

    // Once written, the tile is unique and a second write happens in place.
    const Tile* mine = d.layers[0].tiles.at({0, 0}).get();
    put_pixel(d, 11, 10, 1, 1, 1, 1);
    EXPECT_EQ(d.layers[0].tiles.at({0, 0}).get(), mine);
}

TEST(LayerTileMut, AbsentKeyInsertsTransparentTile) {
    Document d = document_new(300, 300);
    const Tile& t = layer_tile_mut(d.layers[0], 1, 1);
    EXPECT_EQ(d.layers[0].tiles.size(), 1u);
    for (uint8_t b : t.px) ASSERT_EQ(b, 0);
}

TEST(LayerTileMut, CopyDroppedOnAnotherThreadLeavesTileUnique) {
    Document d = document_new(256, 256);
    put_pixel(d, 0, 0, 5, 5, 5, 5);
    const Tile* before = d.layers[0].tiles.at({0, 0}).get();
    {
        Document copy = document_clone(d);
        // The lambda takes over the clone and drops its tiles on the worker. The join must come
        // before the next write, which then has to find a single owner and keep the tile in place.
        std::thread([c = std::move(copy)]() mutable { c = Document{}; }).join();
    }
    put_pixel(d, 0, 0, 6, 6, 6, 6);
    EXPECT_EQ(d.layers[0].tiles.at({0, 0}).get(), before);
}

// Ids start above 0, the value a new document carries. Only the order is checked, as other code in
// the process may have drawn ids before.
TEST(SelectionId, IncreasesAcrossTheProcess) {
    const uint64_t a = next_selection_id();
    const uint64_t b = next_selection_id();
    EXPECT_GE(a, 1u);
    EXPECT_GT(b, a);
}

}  // namespace
}  // namespace ivelorn
