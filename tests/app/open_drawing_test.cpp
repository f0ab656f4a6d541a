/*
 * Covers the bookkeeping of an open drawing: its revision, modified flag, dirty tiles, undo and
 * redo stacks, and title. An edit takes a snapshot with begin_edit before it changes the document,
 * and commit_edit then counts the change and marks the given tiles. Undo and redo swap whole
 * document states and mark the canvas for redrawing. Tests that look at dirty tiles clear the set
 * first, because a new drawing starts with all its tiles in it.
 */
#include "app/open_drawing.h"

#include <gtest/gtest.h>

#include "app/workspace/tile_cache.h"

namespace ivelorn {
namespace {

TEST(CommitEdit, EmptyListStillCountsAChange) {
    OpenDrawing d = open_drawing_new(document_new(10, 10), std::nullopt);
    d.tile_cache->dirty.clear();
    EXPECT_FALSE(d.modified);
    EXPECT_EQ(d.revision, 1u);
    // An empty key list means that no tile needs redrawing, yet the change still counts: the
    // revision goes from 1 to 2.
    commit_edit(d, {});
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(d.revision, 2u);
    EXPECT_TRUE(d.tile_cache->dirty.empty());
}

TEST(CommitEdit, KeysAreInsertedOnce) {
    OpenDrawing d = open_drawing_new(document_new(600, 600), std::nullopt);
    d.tile_cache->dirty.clear();
    commit_edit(d, {{0, 0}, {1, 2}});
    commit_edit(d, {{1, 2}});
    // The key {1, 2} was committed twice but is held once, while the revision counts both commits,
    // from 1 to 3.
    EXPECT_EQ(d.tile_cache->dirty, (TileKeySet{{0, 0}, {1, 2}}));
    EXPECT_EQ(d.revision, 3u);
}

TEST(OpenDrawingNew, StartsCleanWithEveryTileDirty) {
    const OpenDrawing d = open_drawing_new(document_new(300, 600), "/x/a.ivelorn");
    // A 300 x 600 canvas takes 2 columns by 3 rows of tiles, the partly filled ones at the edges
    // included.
    EXPECT_EQ(d.tile_cache->dirty.size(), 6u);
    EXPECT_FALSE(d.modified);
    EXPECT_EQ(d.revision, 1u);
    EXPECT_EQ(d.autosave_revision, 1u);
    EXPECT_TRUE(d.undo_stack.empty() && d.redo_stack.empty());
}

// The changes that take no undo step: what each counts, marks and redraws.
TEST(NamedChanges, CountMarkAndRedrawAsNamed) {
    struct Case {
        const char* name;
        void (*change)(OpenDrawing&);
        uint64_t revision;
        bool modified;
        bool redraws;
    };
    const Case cases[] = {
        {"selection change", count_selection_change, 2, false, false},
        {"change without an undo step", count_change_whole, 2, true, true},
        {"marked modified", mark_modified, 1, true, false},
        {"marked saved", mark_saved, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDrawing d = open_drawing_new(document_new(300, 600), std::nullopt);
        d.tile_cache->dirty.clear();
        d.modified = true;
        // mark_saved starts from a modified drawing, so that clearing the flag can be seen; the
        // others start unmodified, to show whether they set it.
        if (c.change != mark_saved) d.modified = false;
        c.change(d);
        EXPECT_EQ(d.revision, c.revision);
        EXPECT_EQ(d.modified, c.modified);
        EXPECT_EQ(d.tile_cache->dirty.size(), c.redraws ? 6u : 0u);
        EXPECT_TRUE(d.undo_stack.empty());
    }
}

// An "edit": snapshot, then change the canvas width so each state is recognisable.
void edit(OpenDrawing& d, uint32_t width) {
    begin_edit(d);
    d.document.width = width;
}

TEST(Undo, EightyOneEditsKeepEightySnapshots) {
    OpenDrawing d = open_drawing_new(document_new(1, 1), std::nullopt);
    // Edit i sets the width to 100 + i, so the 81 snapshots hold the widths 1, 101, 102 and so on
    // up to 180. The oldest, with width 1, falls off at the limit of 80, which is why undoing
    // everything ends at 101.
    for (uint32_t i = 1; i <= 81; ++i) edit(d, 100 + i);
    EXPECT_EQ(d.undo_stack.size(), 80u);
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(undo_step(d));
    EXPECT_EQ(d.document.width, 101u) << "back to the state after the first edit";
    EXPECT_FALSE(undo_step(d));
    EXPECT_EQ(d.redo_stack.size(), 80u);
    EXPECT_TRUE(d.modified);
}

// The history keeps 80 snapshots of an ordinary drawing, fewer of one whose every snapshot is
// large of its own, never none.
TEST(Undo, DepthFitsTheSnapshotsInTheirMemory) {
    // Canvas size alone does not lower the depth: even this large drawing, with nothing painted on
    // it, gets the full limit.
    EXPECT_EQ(undo_depth(document_new(16384, 16384)), UNDO_LIMIT);
    // 10^5 empty layers take some 13 MB a snapshot.
    Document many = document_new(100, 100);
    many.layers.resize(100'000);
    const size_t depth = undo_depth(many);
    EXPECT_GE(depth, 20u);
    EXPECT_LE(depth, 40u);
    EXPECT_LE(depth * many.layers.size() * sizeof(Layer), UNDO_MEMORY_LIMIT);
}

TEST(Undo, NewEditClearsRedoAndStepsMarkTheCanvas) {
    OpenDrawing d = open_drawing_new(document_new(300, 300), std::nullopt);
    edit(d, 500);
    edit(d, 600);
    const uint64_t rev = d.revision;
    d.tile_cache->dirty.clear();
    // The widths run 300, 500, 600. Undo goes back to 500 and then 300, redo returns to 500, and
    // the edit to 700 then discards the 600 that was still waiting to be redone.
    ASSERT_TRUE(undo_step(d));
    EXPECT_EQ(d.document.width, 500u);
    EXPECT_EQ(d.tile_cache->dirty.size(), 2u * 2u) << "dirty with the restored size";
    EXPECT_EQ(d.revision, rev + 1);
    ASSERT_TRUE(undo_step(d));
    ASSERT_TRUE(redo_step(d));
    EXPECT_EQ(d.document.width, 500u);
    edit(d, 700);
    EXPECT_TRUE(d.redo_stack.empty());
    EXPECT_FALSE(redo_step(d));
    EXPECT_EQ(d.document.width, 700u);
}

TEST(Undo, SnapshotKeepsPixelsOfLaterWrites) {
    OpenDrawing d = open_drawing_new(document_new(256, 256), std::nullopt);
    layer_tile_mut(d.document.layers[0], 0, 0).px[3] = 10;
    begin_edit(d);
    // The snapshot may share this tile with the document, so layer_tile_mut has to give the
    // document its own copy before the write. Otherwise 99 would also land in the snapshot and
    // undo could not bring back 10.
    layer_tile_mut(d.document.layers[0], 0, 0).px[3] = 99;
    ASSERT_TRUE(undo_step(d));
    EXPECT_EQ(layer_pixel(d.document, 0, 0, 0) >> 24, 10u);
}

}  // namespace
}  // namespace ivelorn

namespace ivelorn {
namespace {

// The last extension alone is removed, and a leading dot belongs to the name. A byte that is not
// valid UTF-8 becomes the replacement character U+FFFD, written here as its three bytes. A path
// without a file name, such as "/", gets the same title as no path.
TEST(DocumentTitle, StemOrUntitled) {
    struct Case {
        std::optional<std::filesystem::path> path;
        const char* want;
    } cases[] = {
        {"/home/a/drawing.ivelorn", "drawing"},
        {"/tmp/archive.tar.gz", "archive.tar"},
        {"/tmp/.hidden", ".hidden"},
        {"/tmp/plain", "plain"},
        {"/tmp/bad\xff.ivelorn", "bad\xef\xbf\xbd"},
        {std::nullopt, "Untitled"},
        {"/", "Untitled"},
    };
    for (const Case& c : cases) {
        const OpenDrawing d = open_drawing_new(document_new(1, 1), c.path);
        EXPECT_EQ(document_title(d), c.want);
    }
}

}  // namespace
}  // namespace ivelorn
