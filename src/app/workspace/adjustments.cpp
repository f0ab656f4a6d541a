// Adjustments of the active layer: opening, applying and cancelling one, the preview worker and
// its results, and "Invert colours" applied at once.
#include "app/workspace/adjustments.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "app/app.h"
#include "app/frame_steps.h"
#include "app/pending_work.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

constexpr double PREVIEW_POLL_SECONDS = 0.02;

// Only the tiles that differ are drawn again: a filter gives unchanged tiles back shared.
void mark_changed_tiles(OpenDrawing& d, const TileMap<Tile>& before, const TileMap<Tile>& after) {
    for (const auto& [key, tile] : before) {
        const auto it = after.find(key);
        if (it == after.end() || it->second.get() != tile.get()) d.tile_cache->dirty.insert(key);
    }
    for (const auto& [key, tile] : after) {
        if (!before.contains(key)) d.tile_cache->dirty.insert(key);
    }
}

// The layer the adjustment shows in (layers may have gone meanwhile).
Layer* adjusted_layer(OpenDrawing& d, size_t index) {
    std::vector<Layer>& layers = d.document.layers;
    if (layers.empty()) return nullptr;
    return &layers[std::min(index, layers.size() - 1)];
}

void start_preview_job(OpenDrawing& d, AdjustmentPreview& a, bool coarse) {
    const Layer* shown = adjusted_layer(d, a.layer);
    if (!shown) return;
    auto [sender, receiver] = make_channel<PreviewResult>();
    PreviewJob job{std::move(sender),    *shown,           a.params,
                   d.document.selection, d.document.width, d.document.height};
    job.layer.tiles = a.tiles_before;  // every job filters the pixels from before, never a preview
    if (coarse) job.shrink = COARSE_SHRINK;
    try {
        std::thread(filter_preview_worker, std::move(job)).detach();
        a.receiver = std::move(receiver);
    } catch (...) {
        // No thread: the next frame tries again.
    }
}

}  // namespace

FilterParams filter_start_params(FilterKind kind) {
    switch (kind) {
        case FilterKind::GaussianBlur:
            return {.kind = kind, .p0 = 8.0f};
        case FilterKind::MotionBlur:
            return {.kind = kind, .p0 = 20.0f, .p1 = 0.0f};
        case FilterKind::Sharpen:
            return {.kind = kind, .p0 = 1.0f, .p1 = 2.0f};
        case FilterKind::Noise:
            return {.kind = kind, .flag = true, .p0 = 0.15f};
        case FilterKind::HueSaturationBrightness:
            return {.kind = kind};
    }
    return {};
}

FilterParams filter_neutral_params(FilterKind kind) {
    FilterParams p{.kind = kind, .flag = kind != FilterKind::HueSaturationBrightness};
    if (kind == FilterKind::Sharpen) p.p1 = 2.0f;
    return p;
}

const char* filter_name(FilterKind kind) {
    switch (kind) {
        case FilterKind::GaussianBlur:
            return "Gaussian blur";
        case FilterKind::MotionBlur:
            return "Motion blur";
        case FilterKind::Sharpen:
            return "Sharpen";
        case FilterKind::Noise:
            return "Noise";
        case FilterKind::HueSaturationBrightness:
            return "Hue, saturation, brightness";
    }
    return "";
}

bool filter_changes_picture(const FilterParams& params) {
    return !filter_changes_nothing(params);
}

void begin_adjustment(App& app, const FilterParams& params, double ui_time) {
    end_transform(app, true);
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    if (stroke_is_live(d) || d.transform || d.adjustment) return;
    Document& doc = d.document;
    if (doc.active >= doc.layers.size()) return;
    const Layer& layer = doc.layers[doc.active];
    if (layer.locked) {
        set_status_message(app, std::string(tr(LOCKED_LAYER_MESSAGE)), ui_time);
        return;
    }
    if (layer.tiles.empty()) {
        set_status_message(app, std::string(tr(EMPTY_LAYER_MESSAGE)), ui_time);
        return;
    }
    AdjustmentPreview a;
    a.params = params;
    a.tiles_before = layer.tiles;
    a.layer = doc.active;
    d.adjustment = std::make_unique<AdjustmentPreview>(std::move(a));
    workspace(app).popup = Popup::None;
}

void end_adjustment(App& app, bool commit) {
    if (!app.drawing || !app.drawing->adjustment) return;
    OpenDrawing& d = *app.drawing;
    AdjustmentPreview a = std::move(*d.adjustment);
    d.adjustment.reset();
    a.receiver.reset();  // a job still running is never read
    Layer* layer = adjusted_layer(d, a.layer);
    if (!layer) return;
    if (!commit || !filter_changes_picture(a.params)) {
        mark_changed_tiles(d, layer->tiles, a.tiles_before);
        layer->tiles = std::move(a.tiles_before);
        return;
    }
    TileMap<Tile> result;
    if (a.previewed && filter_params_equal(*a.previewed, a.params)) {
        result = layer->tiles;  // the preview shown is the result
    } else {
        Layer source = *layer;
        source.tiles = a.tiles_before;
        const Document& doc = d.document;
        result = apply_filter(source, a.params, doc.selection, doc.width, doc.height);
    }
    layer->tiles = std::move(a.tiles_before);
    begin_edit(d);  // the snapshot holds the layer as it was before the adjustment
    adjusted_layer(d, a.layer)->tiles = std::move(result);
    commit_edit_whole(d);
}

void apply_filter_with_undo(App& app, const FilterParams& params, double ui_time) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    if (stroke_is_live(d) || d.transform || d.adjustment) return;
    Document& doc = d.document;
    if (doc.active >= doc.layers.size()) return;
    if (doc.layers[doc.active].locked) {
        set_status_message(app, std::string(tr(LOCKED_LAYER_MESSAGE)), ui_time);
        return;
    }
    if (!begin_edit(app)) return;
    Layer& layer = doc.layers[doc.active];
    layer.tiles = apply_filter(layer, params, doc.selection, doc.width, doc.height);
    commit_edit_whole(d);
}

void filter_preview_worker(PreviewJob job) {
    try {
        const bool coarse = job.shrink > 1;
        TileMap<Tile> tiles =
            coarse ? coarse_filter(job.layer, job.params, job.width, job.height, job.shrink)
                   : apply_filter(job.layer, job.params, job.selection, job.width, job.height);
        job.sender.send(PreviewResult{job.params, std::move(tiles), coarse});
    } catch (...) {
        // The dropped sender tells the frame that no result comes; it starts another job.
    }
}

namespace {

// Whether the preview should be a coarse picture now: a slider held over a large layer.
bool wants_coarse(const OpenDrawing& d, const AdjustmentPreview& a) {
    return a.dragging && !d.document.selection && coarse_preview_helps(a.tiles_before, a.params);
}

// Whether the layer shows what the dialog asks for, as exactly as it should now.
bool shows_asked(const OpenDrawing& d, const AdjustmentPreview& a) {
    if (a.previewed && filter_params_equal(*a.previewed, a.params)) return true;
    return wants_coarse(d, a) && a.coarse && filter_params_equal(*a.coarse, a.params);
}

}  // namespace

bool adjustment_preview_pending(const App& app) {
    if (!app.drawing || !app.drawing->adjustment) return false;
    const AdjustmentPreview& a = *app.drawing->adjustment;
    return a.receiver.has_value() || !shows_asked(*app.drawing, a);
}

bool step_adjustment_preview(App& app) {
    if (!app.drawing || !app.drawing->adjustment) return false;
    OpenDrawing& d = *app.drawing;
    AdjustmentPreview& a = *d.adjustment;
    if (a.receiver) {
        Received<PreviewResult> r = a.receiver->try_recv();
        if (r.status == RecvStatus::Empty) return true;
        a.receiver.reset();
        if (r.status == RecvStatus::Message) {
            // A coarse picture is no result Apply could keep.
            a.previewed.reset();
            a.coarse.reset();
            (r.message->coarse ? a.coarse : a.previewed) = r.message->params;
            if (Layer* layer = adjusted_layer(d, a.layer)) {
                mark_changed_tiles(d, layer->tiles, r.message->tiles);
                layer->tiles = std::move(r.message->tiles);
            }
        }
    }
    if (shows_asked(d, a)) return false;
    // While a slider is held over a large layer, a coarse picture keeps up with the pointer.
    start_preview_job(d, a, wants_coarse(d, a));
    return a.receiver.has_value();
}

void update_adjustment_preview(App& app, platform::WindowShell& shell) {
    if (step_adjustment_preview(app)) shell.repaint_after(PREVIEW_POLL_SECONDS);
}

}  // namespace ivelorn
