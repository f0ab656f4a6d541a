// Drawing the canvas for a frame, in this order: the soft shadow, the screen-fixed checkerboard
// where there is no paper, the tile textures placed through the View (premultiplied blending;
// during a gradient drag, its preview over the part on screen, brought up to date first), the
// symmetry guides, the selection outline, the active tool's overlay, and the pointer with the
// brush outline.
//
// The geometry is computed by plain functions (tested without a GPU); canvas_draw only feeds it
// to the toolkit's draw list, clipped to the view rectangle.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/view.h"
#include "ui/theme.h"

namespace ivelorn {

struct App;

using Quad = std::array<Vec2, 4>;

struct FlatQuad {
    Quad points;
    Color32 colour;  // premultiplied
};

// The canvas quad pushed out along its diagonals by s√2 and lowered by s / 2.
FlatQuad draw_canvas_shadow(const Quad& canvas, float spread, Color32 colour);

// The screen images of the canvas corners (0,0), (w,0), (w,h), (0,h).
Quad canvas_quad(const View& view, const ViewRect& rect, uint32_t width, uint32_t height);

// Top-left corners of the checkerboard's coloured 12-point squares: squares of the screen grid
// whose four corners lie inside the canvas quad and whose (x / 12 + y / 12) is even. Only squares
// meeting `clip` are visited, so the cost follows the visible area, not the canvas.
std::vector<Vec2> checker_squares(const Quad& canvas, const ViewRect& clip);

// The symmetry guides as screen segments (x0, y0, x1, y1).
std::vector<std::array<float, 4>> symmetry_guides(const View& view, const ViewRect& rect,
                                                  uint32_t width, uint32_t height, uint8_t mode,
                                                  uint8_t radial_count);

// The frame's pointer state the cursor rules need.
struct CanvasPointer {
    bool over_canvas = false;  // last_pointer inside the view rectangle, no other layer on top
    bool space_held = false;
    bool alt_held = false;
};

// Draws the frame's canvas through `list` (already inside the canvas window) and returns the
// cursor to show.
CanvasCursor canvas_draw(App& app, ImDrawList* list, const ViewRect& rect,
                         const CanvasPointer& pointer);

}  // namespace ivelorn
