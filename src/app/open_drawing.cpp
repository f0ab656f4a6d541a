/*
 * Moves whole-document snapshots between the live document and the undo and redo stacks, and
 * records changes in the dirty tiles, `revision` and `modified`. begin_edit has to run before the
 * document is written, since it clones the state to return to; a commit follows the writing. Undo,
 * redo and whole-canvas commits all end in count_change_whole, which takes the canvas size from
 * the document as it then stands.
 */
#include "app/open_drawing.h"

#include <algorithm>
#include <utility>

#include "app/workspace/tile_cache.h"
#include "app/workspace/view.h"
#include "files/lossy_text.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

void count_change(OpenDrawing& d) {
    d.modified = true;
    d.revision += 1;
}

}  // namespace

OpenDrawing open_drawing_new(Document document, std::optional<std::filesystem::path> path) {
    OpenDrawing d;
    d.document = std::move(document);
    d.path = std::move(path);
    // The size comes from `d.document` because the parameter has been moved from by now.
    invalidate_canvas(*d.tile_cache, static_cast<int32_t>(d.document.width),
                      static_cast<int32_t>(d.document.height));
    return d;
}

std::string document_title(const OpenDrawing& drawing) {
    if (!drawing.path) return std::string(tr("Untitled"));
    const std::string name = drawing.path->filename().string();
    if (name.empty() || name == "." || name == "..") return std::string(tr("Untitled"));
    // The stem: the name without its last extension; a name whose only dot is its first
    // character has none.
    const size_t dot = name.rfind('.');
    // "sketch.v2.png" gives "sketch.v2"; ".png" stays whole.
    const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    return utf8_lossy(stem);
}

size_t undo_depth(const Document& doc) {
    // A snapshot's own memory: the layer list, each name and each tile map's buckets and nodes.
    constexpr size_t TILE_NODE_BYTES = 48;
    // sizeof(Document) keeps `bytes` above zero, so the division below is defined even without
    // layers. At 135 MB a snapshot, 512 MiB gives 3 steps; a small drawing's larger quotient is
    // cut to 80.
    size_t bytes = sizeof(Document) + doc.layers.size() * sizeof(Layer);
    for (const Layer& l : doc.layers) {
        bytes += l.name.capacity() + l.tiles.bucket_count() * sizeof(void*) +
                 l.tiles.size() * TILE_NODE_BYTES;
    }
    return std::clamp<size_t>(UNDO_MEMORY_LIMIT / bytes, 1, UNDO_LIMIT);
}

// Trimming comes before the push and makes room for one: with 80 stored and a depth of 80, one
// goes and the new snapshot makes 80 again. The depth is at least 1, so pop_front never meets an
// empty deque.
void begin_edit(OpenDrawing& d) {
    // The history never holds more than it may: a million empty layers take 135 MB a snapshot.
    const size_t depth = undo_depth(d.document);
    while (d.undo_stack.size() >= depth) d.undo_stack.pop_front();
    d.undo_stack.push_back(document_clone(d.document));
    d.redo_stack.clear();
}

void commit_edit(OpenDrawing& d, const std::vector<TileKey>& keys) {
    d.tile_cache->dirty.insert(keys.begin(), keys.end());
    count_change(d);
}

void commit_edit_whole(OpenDrawing& d) {
    count_change_whole(d);
}

void abandon_edit(OpenDrawing& d) {
    if (!d.undo_stack.empty()) d.undo_stack.pop_back();
}

// Unlike undo_step, this keeps no copy of the discarded state for redo and leaves `revision` and
// `modified` as they are.
void revert_edit(OpenDrawing& d) {
    if (d.undo_stack.empty()) return;
    d.document = std::move(d.undo_stack.back());
    d.undo_stack.pop_back();
    invalidate_canvas(*d.tile_cache, static_cast<int32_t>(d.document.width),
                      static_cast<int32_t>(d.document.height));
}

bool undo_step(OpenDrawing& d) {
    if (d.undo_stack.empty()) return false;
    Document restored = std::move(d.undo_stack.back());
    d.undo_stack.pop_back();
    // The live document is moved to the redo stack, not cloned. The commit comes after the
    // exchange because the restored canvas may differ in size.
    d.redo_stack.push_back(std::exchange(d.document, std::move(restored)));
    commit_edit_whole(d);
    return true;
}

bool redo_step(OpenDrawing& d) {
    if (d.redo_stack.empty()) return false;
    Document restored = std::move(d.redo_stack.back());
    d.redo_stack.pop_back();
    // No trimming: undo and redo only move snapshots, so the two stacks stay within the limit.
    d.undo_stack.push_back(std::exchange(d.document, std::move(restored)));
    commit_edit_whole(d);
    return true;
}

void count_selection_change(OpenDrawing& d) {
    d.revision += 1;
}

void count_change_whole(OpenDrawing& d) {
    invalidate_canvas(*d.tile_cache, static_cast<int32_t>(d.document.width),
                      static_cast<int32_t>(d.document.height));
    count_change(d);
}

void mark_modified(OpenDrawing& d) {
    d.modified = true;
}

void mark_saved(OpenDrawing& d) {
    d.modified = false;
}

View& resolve_view(OpenDrawing& d, const ViewRect& rect) {
    if (!d.view)
        d.view = std::make_unique<View>(
            fit_view(std::nullopt, d.document.width, d.document.height, rect));
    // Applied to a view that was already there as well, not just to a new fit.
    sanitize_view(*d.view);
    return *d.view;
}

}  // namespace ivelorn
