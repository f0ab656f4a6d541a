// The gradient: the fill tool in a gradient mode. The press begins the edit and keeps the start
// point; the drag moves the end point, and once a frame the gradient is rebuilt for the latest end
// as the live stroke (a gradient covers every canvas tile, or every selection tile: rebuilding it
// for each pointer event would stall a large canvas); the release rebuilds it for the final end
// when the last move is not in yet and writes it into the layer like a brush stroke. A press
// without a move abandons the edit.
#pragma once

#include "app/workspace/tools/tool_behaviour.h"
#include "engine/stroke.h"

namespace ivelorn {

struct Settings;

// The fill modes that drag a gradient, linear or radial.
bool gradient_fill_mode(const Settings& settings);

// A stroke of `colour` whose coverage is the gradient from full at `start` to nothing at `end`
// (linear along the drag, or radial around the start), over the selection's tiles when there is a
// selection (which it also carries), else over every canvas tile; its touched set names them all.
// Nothing is stamped: the gradient brush only lends the stroke its opacity of 1.
Stroke gradient_fill(const Document& doc, Rgb colour, Vec2 start, Vec2 end, bool radial);

// Once a frame, before the live stroke's tiles are redrawn: the gradient rebuilt for the drag's
// latest end, when it moved since the last build.
void gradient_frame(App& app);

void gradient_press(App& app, const ToolPress& press);
void gradient_drag(App& app, const ToolDrag& drag);
void gradient_release(App& app, platform::Modifiers mods);
void gradient_cancel(App& app);
void gradient_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
