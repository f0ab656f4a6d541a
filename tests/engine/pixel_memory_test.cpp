#include "engine/pixel_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/document.h"
#include "engine/image.h"
#include "engine/stroke.h"
#include "engine/stroke_apply.h"
#include "engine/tile.h"

namespace ivelorn {
namespace {

TEST(PixelBlocks, EachSizeGetsDistinctAlignedBlocksThatKeepTheirBytes) {
    for (const size_t size : {size_t{1}, size_t{65536}, size_t{65537}, size_t{131072},
                              size_t{200000}, PIXEL_BLOCK_MAX}) {
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < 40; ++i) {  // more than one slab of every size
            auto* b = static_cast<uint8_t*>(pixel_block_take(size));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u) << size;
            std::memset(b, i, size);
            blocks.push_back(b);
        }
        EXPECT_EQ(std::set<uint8_t*>(blocks.begin(), blocks.end()).size(), blocks.size());
        for (int i = 0; i < 40; ++i) {
            const uint8_t* b = blocks[size_t(i)];
            EXPECT_TRUE(b[0] == uint8_t(i) && b[size - 1] == uint8_t(i)) << size << " block " << i;
        }
        for (uint8_t* b : blocks) pixel_block_give(b, size);
    }
    EXPECT_THROW(pixel_block_take(PIXEL_BLOCK_MAX + 1), std::bad_alloc);
}

TEST(PixelBlocks, AFreedBlockIsReusedAndEmptySlabsGoBack) {
    const PixelPoolStats before = pixel_pool_stats();
    void* a = pixel_block_take(PIXEL_BLOCK_MAX);
    pixel_block_give(a, PIXEL_BLOCK_MAX);
    EXPECT_EQ(pixel_block_take(PIXEL_BLOCK_MAX), a);  // the warm block first
    pixel_block_give(a, PIXEL_BLOCK_MAX);

    std::vector<void*> many;
    for (int i = 0; i < 100; ++i) many.push_back(pixel_block_take(PIXEL_BLOCK_MAX));
    EXPECT_EQ(pixel_pool_stats().live_blocks, before.live_blocks + 100);
    EXPECT_GE(pixel_pool_stats().slabs, before.slabs + 100 / 8);
    for (void* b : many) pixel_block_give(b, PIXEL_BLOCK_MAX);
    // At most one empty slab of a size stays mapped.
    EXPECT_EQ(pixel_pool_stats().live_blocks, before.live_blocks);
    EXPECT_LE(pixel_pool_stats().slabs, before.slabs + 1);
}

// Warming tops the pool up to the bytes asked for, in whole slabs, counting what is ready; the
// tiles then taken map nothing more.
TEST(PixelBlocks, WarmedSlabsServeTilesWithoutMappingMore) {
    constexpr size_t SLAB = 2 * 1024 * 1024;
    const PixelPoolStats before = pixel_pool_stats();
    pixel_pool_warm(4 * SLAB + 12345);  // whole slabs only: up to four
    const PixelPoolStats warm = pixel_pool_stats();
    EXPECT_GE(warm.ready_tile_bytes, 4 * SLAB);
    EXPECT_LE(warm.slabs, before.slabs + 4);
    pixel_pool_warm(4 * SLAB);  // ready already
    EXPECT_EQ(pixel_pool_stats().slabs, warm.slabs);
    std::vector<uint8_t*> tiles;
    for (int i = 0; i < 32; ++i) {  // eight tiles a slab
        tiles.push_back(static_cast<uint8_t*>(pixel_block_take(PIXEL_BLOCK_MAX)));
        std::memset(tiles.back(), i, PIXEL_BLOCK_MAX);
    }
    EXPECT_EQ(pixel_pool_stats().slabs, warm.slabs);
    EXPECT_EQ(pixel_pool_stats().ready_tile_bytes, warm.ready_tile_bytes - 32 * PIXEL_BLOCK_MAX);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(tiles[size_t(i)][PIXEL_BLOCK_MAX - 1], uint8_t(i));
    pixel_pool_warm(4 * SLAB);  // more, now that those are taken
    EXPECT_GE(pixel_pool_stats().ready_tile_bytes, 4 * SLAB);
    EXPECT_GT(pixel_pool_stats().slabs, warm.slabs);
    for (uint8_t* t : tiles) pixel_block_give(t, PIXEL_BLOCK_MAX);
    // Once used, warmed slabs follow the usual rule: an emptied slab goes back to the system
    // while another empty one stays (here the new ones).
    EXPECT_LE(pixel_pool_stats().slabs, warm.slabs);
}

TEST(PixelBlocks, SharedTilesCopyOnWriteOverPoolMemory) {
    Shared<Tile> a = Shared<Tile>::zeroed();
    a.make_mut().px[5] = 9;
    Shared<Tile> b = a;
    EXPECT_EQ(b.holders(), 2u);
    b.make_mut().px[5] = 10;  // b takes its own block; a keeps its byte
    EXPECT_EQ(a->px[5], 9);
    EXPECT_EQ(b->px[5], 10);
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a.unique() && b.unique());
}

// An undo snapshot shares every tile; the stroke after it takes new memory only for the tiles
// it paints, and every other tile stays shared with the snapshot.
TEST(PixelBlocks, AStrokeAfterASnapshotTakesBlocksOnlyForTheTilesItChanges) {
    Document doc = document_new(1024, 1024);
    for (TileKey k : canvas_tile_keys(1024, 1024))
        layer_tile_mut(doc.layers[0], k.tx, k.ty).px[3] = 1;
    const Document snapshot = document_clone(doc);
    Stroke s = stroke_new(Brush{}, {200, 10, 10}, false, false, 1024, 1024);
    for (float x = 200.0f; x <= 320.0f; x += 4.0f) stroke_add_point(s, x, 100.0f, 1.0f);
    stroke_finish(s);
    ASSERT_EQ(s.coverage.size(), 2u);  // tiles (0, 0) and (1, 0)

    const size_t before = pixel_pool_stats().live_blocks;
    commit_stroke(s, doc.layers[0]);
    EXPECT_EQ(pixel_pool_stats().live_blocks, before + 2);
    for (const auto& [k, tile] : doc.layers[0].tiles) {
        const bool painted = s.coverage.contains(k);
        EXPECT_EQ(tile.get() == snapshot.layers[0].tiles.at(k).get(), !painted)
            << k.tx << "," << k.ty;
    }
}

TEST(PixelBytes, VectorsOfEverySizeZeroFillAndCompareWithPlainVectors) {
    for (const size_t n :
         {size_t{0}, size_t{100}, size_t{40000}, size_t{262144}, size_t{262145}, size_t{5} << 20}) {
        PixelBytes v(n);
        EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](uint8_t x) { return x == 0; })) << n;
        std::vector<uint8_t> plain(n, 0);
        EXPECT_TRUE(v == plain) << n;
        if (n > 0) {
            v[n - 1] = 1;
            EXPECT_FALSE(v == plain) << n;
        }
        v.resize(n / 2 + 70000);  // grows or shrinks across the block sizes
        EXPECT_EQ(v.size(), n / 2 + 70000);
    }
}

TEST(RgbaImage, ABlankPictureIsAllZeroAtEverySize) {
    for (const uint32_t side : {1u, 300u, 2048u}) {
        const RgbaImage img = RgbaImage::blank(side, side + 1);
        ASSERT_EQ(img.pixels.size(), size_t{side} * (side + 1) * 4);
        EXPECT_TRUE(
            std::all_of(img.pixels.begin(), img.pixels.end(), [](uint8_t x) { return !x; }));
    }
}

}  // namespace
}  // namespace ivelorn
