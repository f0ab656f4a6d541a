// Blur & liquify: a retouch stroke that blurs or moves the layer's pixels under the brush as it
// moves, and keeps working while the pointer holds still.
#pragma once

#include "app/workspace/tools/tool_behaviour.h"

namespace ivelorn {

struct OpenDrawing;

void retouch_press(App& app, const ToolPress& press);
void retouch_drag(App& app, const ToolDrag& drag);
void retouch_release(App& app, platform::Modifiers mods);
void retouch_cancel(App& app);
// Once a frame while a retouch stroke is live: one more dab at the last point (not for Push), its
// strength scaled by the frame time `dt` in seconds, and its tiles committed; the canvas then
// keeps frames coming.
void retouch_frame(App& app, const ToolFrame& frame, CanvasRepaint& repaint);
void retouch_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
