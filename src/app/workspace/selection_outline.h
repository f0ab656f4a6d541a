// The selection's outline on the canvas ("marching ants", standing still): the boundary between
// pixels selected at half coverage or more and the rest, as straight segments in canvas pixels,
// drawn black with white dashes of 5 points every 10.
//
// Finding the boundary scans every pixel of the selection's bounds, so the segments are kept in
// the drawing's CanvasInput per selection id and rebuilt only when the selection changes; each
// frame only maps them to the screen, and only their parts inside the view get lines and dashes
// (a long edge at a high zoom would otherwise make a dash for every 10 points of its length).
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app/workspace/view.h"
#include "engine/tile.h"

namespace ivelorn {

struct App;

using Segment = std::array<float, 4>;  // x0, y0, x1, y1

// The outline of a width x height canvas's selection: the horizontal edges row boundary by row
// boundary, each run of neighbouring unit edges merged into one segment; then the vertical edges
// column by column, merged along y.
std::vector<Segment> selection_outline_segments(const TileMap<MaskTile>& selection, uint32_t width,
                                                uint32_t height);

// The white dashes along the screen segment a-b (5 points long, starting every 10 points from a)
// as far as they lie inside `clip`.
std::vector<Segment> outline_dashes(Vec2 a, Vec2 b, const ViewRect& clip);

// Draws the open drawing's selection outline, refreshing the kept segments when the selection
// changed. Nothing without a selection.
void draw_selection_outline(App& app, ImDrawList* list, const ViewRect& rect, const ViewRect& clip);

}  // namespace ivelorn
