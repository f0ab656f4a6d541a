// The gradient: the fill tool in a gradient mode. The press begins the edit and keeps the start
// point; each move rebuilds the gradient as the live stroke; the release writes it into the layer
// like a brush stroke (a press without a move abandons the edit).
#pragma once

#include "app/workspace/tools/tool_behaviour.h"

namespace ivelorn {

struct Settings;

// The fill modes that drag a gradient, linear or radial.
bool gradient_fill_mode(const Settings& settings);

void gradient_press(App& app, const ToolPress& press);
void gradient_drag(App& app, const ToolDrag& drag);
void gradient_release(App& app, platform::Modifiers mods);
void gradient_cancel(App& app);
void gradient_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
