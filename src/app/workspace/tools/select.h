// The select tool: a drag of a rectangle, an ellipse or a lasso (or a magic-wand click) that
// becomes the selection at the release, combined with the one before by the modifiers.
#pragma once

#include "app/workspace/tools/tool_behaviour.h"

namespace ivelorn {

void select_press(App& app, const ToolPress& press);
void select_drag(App& app, const ToolDrag& drag);
void select_release(App& app, platform::Modifiers mods);
void select_cancel(App& app);
void select_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
