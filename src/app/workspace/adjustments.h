// Adjustments: one of the engine's filters run on the active layer, previewed in the layer while
// a dialog edits its values.
//
// The road of an adjustment:
//   1. begin_adjustment keeps the layer's tiles aside (tiles_before); the layer is not touched;
//   2. each frame, whenever the requested values differ from those shown and no job runs, a
//      preview job filters a copy of tiles_before on a worker thread; its result replaces the
//      layer's tiles when it arrives (update_adjustment_preview). While a slider is dragged over
//      a large layer the job makes a coarse picture (coarse_filter), quick enough to follow the
//      pointer; the exact one follows when the slider is let go;
//   3. end_adjustment puts tiles_before back and, when applying a change, writes the filtered
//      tiles as one undo step, reusing the preview when it shows exactly the values asked for.
// A save while an adjustment is pending writes tiles_before (pending_work.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/channel.h"
#include "engine/document.h"
#include "engine/filter.h"
#include "ui/theme.h"

namespace ivelorn {

struct App;

// The one message of a preview job.
struct PreviewResult {
    FilterParams params;  // the request the job ran with
    TileMap<Tile> tiles;  // the layer's new tiles
    bool coarse = false;  // a quick picture while dragging, not the exact result
};

// What a preview job owns: copies sharing tiles with the drawing, never the drawing itself.
struct PreviewJob {
    Sender<PreviewResult> sender;
    Layer layer;  // the layer record with the tiles from before the adjustment
    FilterParams params;
    std::optional<TileMap<MaskTile>> selection;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t shrink = 1;  // above 1: a coarse picture at 1 / shrink of the size
};

struct AdjustmentPreview {
    std::optional<Receiver<PreviewResult>> receiver;  // the running job; none when none runs
    FilterParams params;                              // what the dialog asks for now
    std::optional<FilterParams> previewed;            // what the layer shows now, exactly
    TileMap<Tile> tiles_before;
    size_t layer = 0;
    std::optional<FilterParams> coarse;  // what the layer shows now, coarsely
    bool dragging = false;               // a slider of the dialog is held
};

inline constexpr const char* EMPTY_LAYER_MESSAGE = "This layer is empty.";

// The sheet's starting values of each filter, and the dialog's Reset values.
FilterParams filter_start_params(FilterKind kind);
FilterParams filter_neutral_params(FilterKind kind);
// The translated-later name of a filter ("Gaussian blur" ...).
const char* filter_name(FilterKind kind);

// Whether applying the values changes the picture (the opposite of filter_changes_nothing;
// a value that is not a number counts as a change).
bool filter_changes_picture(const FilterParams& params);

// Opens an adjustment on the active layer (committing a pending transform first); a locked or
// empty layer is refused with a toast.
void begin_adjustment(App& app, const FilterParams& params, double ui_time);
// Applies or cancels the pending adjustment; nothing when none is pending.
void end_adjustment(App& app, bool commit);
// Filters the active layer at once as one undo step.
void apply_filter_with_undo(App& app, const FilterParams& params, double ui_time);

// Whether a coarse preview is worth making: a spatial filter over a large layer.
bool coarse_preview_helps(const TileMap<Tile>& tiles, const FilterParams& params);
// The layer's tiles with a coarse picture of the filter: computed at 1 / shrink of the size over
// the content (grown by the filter's reach) and resampled back.
TileMap<Tile> coarse_filter(const Layer& layer, const FilterParams& params, uint32_t width,
                            uint32_t height, uint32_t shrink);
inline constexpr uint32_t COARSE_SHRINK = 4;

// The thread body of a preview job.
void filter_preview_worker(PreviewJob job);

// One frame of the preview: takes an arrived result into the layer and starts the next job when
// the values asked for are not the ones shown. Returns true while a job runs (the caller asks
// for a frame in 20 ms).
bool step_adjustment_preview(App& app);

// Whether the preview is still on its way to what the dialog asks for: a job runs, or one is due.
bool adjustment_preview_pending(const App& app);

// One parameter row of the dialog.
struct AdjustParam {
    const char* label;
    float FilterParams::*value;
    float min, max;
    float shown_factor;  // the number shown is the value times this
    int decimals;
    bool sign;         // a sign also before positive numbers and zero
    const char* unit;  // " px", "°" or "%"
};
// The rows of a kind, in the dialog's order.
std::span<const AdjustParam> adjust_params(FilterKind kind);
// A row's value text: "8 px", "+0°", "-25%", "150%", "2.0 px".
std::string adjust_value_text(const AdjustParam& row, float value);
// One row of the dialog: the label in a 110-point cell, a 220-point slider over min..max bound to
// the value, and the value text.
// Returns whether the slider is held.
bool adjust_param_row(const ThemeColors& c, std::string_view label, float& value, float min,
                      float max, std::string_view value_text);

}  // namespace ivelorn
