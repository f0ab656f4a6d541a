// The open drawing: the document being edited with everything that belongs to it alone (undo
// history, path, texture cache, the change bookkeeping that drives autosave).
//
// Undo works on whole-document snapshots taken with document_clone, which share every tile; the
// edit that follows copies a tile only when it writes it.
//
// Every edit of the document takes one road, so that the undo history, the dirty tiles,
// `revision` and `modified` always agree:
//   1. begin_edit: the snapshot of the document as it is goes on the undo stack;
//   2. the caller changes the document;
//   3. commit_edit with the tiles it wrote (commit_edit_whole when any tile may have changed):
//      they are redrawn and the drawing counts one change; an edit written piece by piece (a
//      stroke that writes as it moves) commits each piece;
//   or abandon_edit, when it turned out to change nothing: the snapshot comes off again.
// A command or a tool starts its edit with begin_edit(App&) (pending_work.h), which refuses during
// a live stroke and commits pending work first. Changes that take no undo step use the named
// forms below; nothing else writes `revision` or `modified`.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/document.h"

namespace ivelorn {

// The workspace's records of the drawing, held by pointer so that the document's own header needs
// none of the workspace's.
struct AdjustmentPreview;
struct CanvasInput;
struct GradientPreview;
struct TileCache;
struct TransformState;
struct View;
struct ViewRect;

inline constexpr size_t UNDO_LIMIT = 80;
// What the snapshots of the history may take of their own, beyond the tiles they share: only a
// drawing of very many layers comes near it, and then keeps fewer steps.
inline constexpr size_t UNDO_MEMORY_LIMIT = size_t{512} << 20;

struct OpenDrawing {
    // Makes the drawing's canvas input and tile cache; the other records start empty. Made and
    // ended in workspace/drawing_records.cpp, where the records are complete types.
    OpenDrawing();
    OpenDrawing(OpenDrawing&& o) noexcept;
    OpenDrawing& operator=(OpenDrawing&& o) noexcept;
    ~OpenDrawing();

    Document document;
    std::optional<std::filesystem::path> path;  // the native file Save writes to
    std::deque<Document> undo_stack;            // oldest first, at most undo_depth
    std::vector<Document> redo_stack;           // the one to redo last
    std::unique_ptr<CanvasInput> canvas_input;  // pointer, gesture and live-stroke state
    bool playing = false;
    double play_start_time = 0.0;
    uint64_t play_start_frame = 0;
    std::unique_ptr<TileCache> tile_cache;
    // What the canvas shows of a gradient while it is dragged.
    std::unique_ptr<GradientPreview> gradient_preview;
    std::unique_ptr<View> view;      // none: a fit is pending
    uint64_t revision = 1;           // +1 for every change of the drawing
    uint64_t autosave_revision = 1;  // revision at the last autosave
    double autosave_time = 0.0;      // UI time of the last autosave
    bool modified = false;           // changes not saved yet
    // Work waiting for the user's word (pending_work.h): a free transform, an adjustment.
    std::unique_ptr<TransformState> transform;
    std::unique_ptr<AdjustmentPreview> adjustment;
};

// A freshly opened or created drawing: empty history, every canvas tile dirty.
OpenDrawing open_drawing_new(Document document, std::optional<std::filesystem::path> path);

// The drawing's title: the file stem of its path, or the translated "Untitled".
std::string document_title(const OpenDrawing& drawing);

// How many snapshots of `doc` the history keeps: UNDO_LIMIT, fewer when that many would take
// more than UNDO_MEMORY_LIMIT of their own (their layer lists and tile maps), at least one.
size_t undo_depth(const Document& doc);

// The three steps of an edit (above). begin_edit stores the snapshot, dropping the oldest beyond
// undo_depth (the 81st of an ordinary drawing), and any redo history is forgotten. commit_edit
// counts a change even when the list is empty. abandon_edit drops the top snapshot; the redo
// history stays forgotten.
void begin_edit(OpenDrawing& drawing);
void commit_edit(OpenDrawing& drawing, const std::vector<TileKey>& keys);
void commit_edit_whole(OpenDrawing& drawing);
void abandon_edit(OpenDrawing& drawing);
// An edit that wrote into the document as it went, taken back: the top snapshot becomes the
// document again and the whole canvas is redrawn.
void revert_edit(OpenDrawing& drawing);

// Steps back or forward one snapshot, marking the whole canvas dirty and the drawing changed.
// They return false, changing nothing, when their stack is empty. The checks that come before
// (pending transform, live stroke, the "Nothing to undo" toast) are the application's.
bool undo_step(OpenDrawing& drawing);
bool redo_step(OpenDrawing& drawing);

// A change of the selection: a revision, without marking the drawing modified (a selection is not
// part of a saved document).
void count_selection_change(OpenDrawing& drawing);
// A change of the drawing that takes no undo step of its own: the whole canvas redrawn, a
// revision, modified.
void count_change_whole(OpenDrawing& drawing);
// Unsaved changes that neither redraw nor count a revision: a layer's name or locks, a drawing
// recovered after a crash.
void mark_modified(OpenDrawing& drawing);
// A save of the drawing as it was at this revision ended well.
void mark_saved(OpenDrawing& drawing);

// True while a brush, smudge or Blur & liquify stroke is being drawn.
bool stroke_is_live(const OpenDrawing& drawing);

// The drawing's View, resolving a pending fit against the rectangle first.
View& resolve_view(OpenDrawing& drawing, const ViewRect& rect);

}  // namespace ivelorn
