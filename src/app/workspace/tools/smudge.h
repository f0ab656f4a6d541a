// The smudge tool: a smudge stroke that pushes the layer's paint along as it moves, writing into
// the layer as it goes (the edit begun at the press commits each piece).
#pragma once

#include "app/workspace/tools/tool_behaviour.h"

namespace ivelorn {

void smudge_press(App& app, const ToolPress& press);
void smudge_drag(App& app, const ToolDrag& drag);
void smudge_release(App& app, platform::Modifiers mods);
void smudge_cancel(App& app);
void smudge_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
