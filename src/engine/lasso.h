// The lasso rasteriser: a closed polygon in canvas pixels to anti-aliased coverage, by the
// even-odd rule on four sub-scanlines a row with exact horizontal span coverage. The select
// tool's shapes and the fill tool's lasso fill both come through it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/document.h"
#include "engine/geometry.h"

namespace ivelorn {

// The width x height coverage mask (0..255) of the polygon; all zero for fewer than three points.
// Non-finite points, and points so far off the canvas that their differences overflow, are left
// out of the polygon.
std::vector<uint8_t> rasterise_lasso(uint32_t width, uint32_t height, std::span<const Vec2> points);

// Hands row(y, x0, coverage) the covered columns of every canvas row the polygon reaches: the
// streaming form behind rasterise_lasso, which holds no canvas-size buffer.
void rasterise_lasso_rows(
    uint32_t width, uint32_t height, std::span<const Vec2> points,
    const std::function<void(int32_t y, int32_t x0, std::span<const uint8_t> coverage)>& row);

// Paints the polygon with `colour` (packed_rgb) into the active layer through the fill blend,
// the coverage weighted by the selection. Returns the touched tiles; empty, with nothing changed,
// for fewer than three points.
std::vector<TileKey> lasso_fill(Document& doc, std::span<const Vec2> points, uint32_t colour);

}  // namespace ivelorn
