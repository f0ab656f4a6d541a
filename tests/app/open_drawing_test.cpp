#include "app/open_drawing.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

TEST(MarkTilesDirty, EmptyListStillCountsAChange) {
    OpenDrawing d;
    d.doc = document_new(10, 10);
    EXPECT_FALSE(d.modified);
    EXPECT_EQ(d.change_counter, 1u);
    mark_tiles_dirty(d, {});
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(d.change_counter, 2u);
    EXPECT_TRUE(d.tile_cache.dirty.empty());
}

TEST(MarkTilesDirty, KeysAreInsertedOnce) {
    OpenDrawing d;
    d.doc = document_new(600, 600);
    mark_tiles_dirty(d, {{0, 0}, {1, 2}});
    mark_tiles_dirty(d, {{1, 2}});
    EXPECT_EQ(d.tile_cache.dirty, (TileKeySet{{0, 0}, {1, 2}}));
    EXPECT_EQ(d.change_counter, 3u);
}

}  // namespace
}  // namespace ivelorn
