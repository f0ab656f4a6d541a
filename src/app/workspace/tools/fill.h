// The fill tool: the bucket fill at a press, the lasso fill of a dragged polygon, and in its
// gradient modes the gradient (gradient.h).
#pragma once

#include "app/workspace/tools/tool_behaviour.h"

namespace ivelorn {

void fill_press(App& app, const ToolPress& press);
void fill_drag(App& app, const ToolDrag& drag);
void fill_release(App& app, platform::Modifiers mods);
void fill_cancel(App& app);
// In a gradient mode, the gradient's frame step (gradient_frame).
void fill_frame(App& app, const ToolFrame& frame, CanvasRepaint& repaint);
void fill_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
