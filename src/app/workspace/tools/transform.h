// The transform tool. Choosing it lifts the active layer's pixels (or only the selected ones) into
// a pending free transform; its box is then dragged by its handles instead of the canvas taking
// presses; leaving the tool, or the transform bar, commits or cancels it.
#pragma once

#include "app/workspace/tools/tool_behaviour.h"

namespace ivelorn {

// Entering the tool (set_tool has made it the active tool and kept the one before): lifts the
// pixels, or goes back to the tool before when there is nothing to lift. The free transform does
// not exist yet, so nothing is lifted and the tool stays.
void lift_transform(App& app);

// Presses, drags and releases: the handles take them while a transform is pending, so the tool
// itself has none.
void transform_press(App& app, const ToolPress& press);
void transform_drag(App& app, const ToolDrag& drag);
void transform_release(App& app, platform::Modifiers mods);
void transform_cancel(App& app);
// The box, its handles and the preview of the lifted pixels.
void transform_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
