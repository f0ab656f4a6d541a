// The gradient: the fill tool in a gradient mode.
//   1. The press begins the edit and keeps the start point.
//   2. The drag moves the end point; the first frame after the first move makes the live stroke,
//      which holds no coverage yet. While the pointer moves, the canvas shows the gradient through
//      its preview (gradient_preview.h): the part on screen, at about the screen's resolution.
//      (A gradient covers every canvas tile, or every selection tile; computing and compositing
//      all of them at full size for every frame would stall a large canvas.)
//   3. The release computes the gradient for the final end over the whole canvas (or selection)
//      and writes it into the layer like a brush stroke.
// A press without a move abandons the edit.
#pragma once

#include <vector>

#include "app/workspace/tools/tool_behaviour.h"
#include "engine/stroke.h"

namespace ivelorn {

struct Settings;

// The fill modes that drag a gradient, linear or radial.
bool gradient_fill_mode(const Settings& settings);

// The gradient's stroke before any coverage: the default brush (it lends the stroke its opacity
// of 1), `colour`, the active layer's alpha lock and a copy of the selection.
Stroke gradient_stroke(const Document& doc, Rgb colour);

// The gradient's coverage of each of `keys` put into the stroke (replacing a tile of the same key)
// and its key into the touched set.
void cover_gradient(Stroke& stroke, const std::vector<TileKey>& keys, Vec2 start, Vec2 end,
                    bool radial);

// A stroke of `colour` whose coverage is the gradient from full at `start` to nothing at `end`
// (linear along the drag, or radial around the start), over the selection's tiles when there is a
// selection (which it also carries), else over every canvas tile; its touched set names them all.
// Nothing is stamped: the gradient brush only lends the stroke its opacity of 1.
Stroke gradient_fill(const Document& doc, Rgb colour, Vec2 start, Vec2 end, bool radial);

// Once a frame, before the live stroke's tiles are redrawn: the drag's first move makes the live
// stroke (without coverage: the preview shows the gradient until the release).
void gradient_frame(App& app);

void gradient_press(App& app, const ToolPress& press);
void gradient_drag(App& app, const ToolDrag& drag);
void gradient_release(App& app, platform::Modifiers mods);
void gradient_cancel(App& app);
void gradient_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
