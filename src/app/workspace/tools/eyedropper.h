// The eyedropper: the picker tool, and any tool but select while Alt is held. A press samples the
// colour under the pointer; the mouse keeps sampling while it is dragged, until any button is
// released. It never takes the press and makes no undo step.
#pragma once

#include "app/workspace/tools/tool_behaviour.h"

namespace ivelorn {

void eyedropper_press(App& app, const ToolPress& press);
void eyedropper_drag(App& app, const ToolDrag& drag);
void eyedropper_release(App& app, platform::Modifiers mods);
void eyedropper_cancel(App& app);
void eyedropper_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
