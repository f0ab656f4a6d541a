// A brush or eraser stroke, from press to release:
//   1. The press makes a Stroke (stroke_new); the caller sets the symmetry and the selection copy.
//   2. Every pointer sample goes through stroke_add_point: it is smoothed (streamline) and
//      stroke_segment_to walks the smoothed path, stamping a dab (stamp_dab) at every spacing step
//      into the stroke's own coverage tiles. The layer is not touched.
//   3. Once per frame the canvas takes `touched` and recomposites those tiles, merging the coverage
//      into a copy of the layer tile (apply_stroke_tile).
//   4. The release catches up with the pointer (stroke_finish) and writes the coverage into the
//      layer once (commit_stroke).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/brush.h"
#include "engine/document.h"
#include "engine/symmetry.h"
#include "engine/tile.h"

namespace ivelorn {

// One input point in canvas pixels; pressure is expected in 0..1 and clamped where it is used.
struct StrokeSample {
    float x = 0.0f;
    float y = 0.0f;
    float pressure = 1.0f;
    friend bool operator==(StrokeSample, StrokeSample) = default;
};

struct StrokeCentre {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(StrokeCentre, StrokeCentre) = default;
};

struct Stroke {
    Brush brush;  // a copy taken at the start
    Rgb colour;   // ignored when erasing
    bool erase = false;
    bool alpha_lock = false;
    uint32_t width = 0;  // canvas size; dabs are clipped to it
    uint32_t height = 0;
    Symmetry symmetry;
    StrokeCentre centre;                   // the symmetry centre
    std::vector<StrokeSample> samples;     // as added (pressure unclamped)
    std::optional<StrokeSample> smoothed;  // the streamlined pointer
    std::optional<StrokeSample> last_raw;  // the latest input, pressure clamped
    std::optional<StrokeSample> anchor;    // where the previous segment ended
    float carried = 0.0f;    // path walked since the last dab, carried into the next segment
    float travelled = 0.0f;  // sum of the spacing steps of all dabs so far (drives the taper)
    uint32_t dab_count = 0;  // dabs stamped so far; each dab's randomness derives from it
    TileMap<CoverageTile> coverage;
    TileKeySet touched;                          // tiles reached since the canvas last took the set
    std::optional<TileMap<MaskTile>> selection;  // absent: everything may be painted
};

// Input cleaning shared by every entry point that takes a sample: none for a non-finite value,
// otherwise the coordinates clamped to +-1,000,000 px. (NaN or infinite input would keep the
// spacing walk from ending, and past about 2^23 px an f32 `walked + step` stops growing.)
inline std::optional<StrokeSample> clean_stroke_sample(StrokeSample s) {
    constexpr float MAX_COORD = 1'000'000.0f;
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.pressure)) return {};
    s.x = std::clamp(s.x, -MAX_COORD, MAX_COORD);
    s.y = std::clamp(s.y, -MAX_COORD, MAX_COORD);
    return s;
}

Stroke stroke_new(const Brush& brush, Rgb colour, bool erase, bool alpha_lock, uint32_t width,
                  uint32_t height);
// Appends a sample, smooths the pointer and lays the dabs up to the smoothed point.
void stroke_add_point(Stroke& stroke, float x, float y, float pressure);
// Lays dabs from the anchor towards `target` (the first call stamps one dab at it).
void stroke_segment_to(Stroke& stroke, StrokeSample target);
// Catches up with the pointer when the smoothed point lags more than 0.5 px behind.
void stroke_finish(Stroke& stroke);
// A fresh stroke with the same brush, colour, flags, canvas size, selection, symmetry and centre.
Stroke stroke_restart(const Stroke& stroke);
// Feeds the samples with streamlining off, then finishes.
void stroke_replay(Stroke& stroke, std::span<const StrokeSample> samples);

}  // namespace ivelorn
