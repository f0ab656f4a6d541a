// Fills that need no search for an area: the gradient's coverage, which the gradient drag paints
// as a stroke, and the selection fill, which paints the selection's coverage with the fill blend.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/document.h"
#include "engine/geometry.h"

namespace ivelorn {

struct GradientParams {
    bool radial = false;
    Vec2 start;                     // full coverage here
    Vec2 delta;                     // end minus start
    float squared_length = 0.001f;  // max(|delta|^2, 0.001): a click without a drag divides safely
    float length = 0.0316f;
};

GradientParams gradient_params(bool radial, Vec2 start, Vec2 end);

// The coverage of every tile in `keys`, in their order: one minus the smoothstep of t clamped to
// 0..1, where t is the pixel centre's projection onto the drag (linear) or its distance from the
// start over the drag's length (radial). Tiles are computed in parallel.
std::vector<std::pair<TileKey, Shared<CoverageTile>>> gradient_mask_tiles(
    const std::vector<TileKey>& keys, const GradientParams& params);

// Paints `colour` (packed_rgb) over the selected part of the active layer, weighted by the
// selection coverage, through the fill blend; the whole canvas without a selection. Returns the
// touched tiles.
std::vector<TileKey> fill_selection(Document& doc, uint32_t colour);

}  // namespace ivelorn
