// The selection's outline on the canvas ("marching ants", standing still): the boundary between
// pixels selected at half coverage or more and the rest, as straight segments in canvas pixels,
// drawn black with white dashes of 5 points every 10. The segments are walked as closed loops and
// the dash pattern runs on along each loop: restarting it on every segment would make a curved
// outline (a staircase of one-pixel steps) all white, invisible on light artwork.
//
// Finding the boundary scans every pixel of the selection's bounds, so the segments are kept in
// the drawing's CanvasInput per selection id and rebuilt only when the selection changes; each
// frame only maps them to the screen, and only their parts inside the view get lines and dashes
// (a long edge at a high zoom would otherwise make a dash for every 10 points of its length).
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/workspace/tools/canvas_input_state.h"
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

// The segments chained into loops: each piece runs on from the end of the one before (a new loop
// starts at 0), oriented along its loop, with how far along the loop it starts. Where two loops
// touch at a corner, a piece ending there is split so that every junction is an end.
std::vector<SelectionOutline::Piece> outline_loops(std::span<const Segment> segments);

// The white dashes along the screen segment a-b, `phase` points into the pattern at a (5 points
// of dash, then 5 of gap), as far as they lie inside `clip`.
std::vector<Segment> outline_dashes(Vec2 a, Vec2 b, const ViewRect& clip, double phase = 0.0);

// Draws the open drawing's selection outline, refreshing the kept segments when the selection
// changed. Nothing without a selection.
void draw_selection_outline(App& app, ImDrawList* list, const ViewRect& rect, const ViewRect& clip);

}  // namespace ivelorn
