// Smudge: drags the colour found one dab-step back along the pointer path into each dab, writing
// straight into the layer (there is no coverage stage). The caller takes the undo snapshot at
// the press and drops the stroke at the release.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/brush.h"
#include "engine/document.h"
#include "engine/stroke.h"
#include "engine/tile.h"

namespace ivelorn {

struct SmudgeStroke {
    Brush brush;            // size, pressure response, flow and hardness are used
    float strength = 0.0f;  // 0..1: how strongly the dragged colour replaces the one under it
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<StrokeSample> last;            // the last dab, or the first point before any
    TileKeySet touched;                          // tiles changed since the canvas last took them
    std::optional<TileMap<MaskTile>> selection;  // absent: everything may be smudged
};

SmudgeStroke smudge_stroke_new(const Brush& brush, float strength, uint32_t width, uint32_t height);

// Extends the stroke to (x, y), smudging the layer along the way; the first call only places the
// start.
void smudge_stroke_to(SmudgeStroke& stroke, Layer& layer, float x, float y, float pressure);

}  // namespace ivelorn
