// The brush and the eraser. A stroke, from press to release:
//   1. press: the edit begins, the press is taken and a Stroke starts (a Shift press after an
//      earlier stroke starts a straight line from that stroke's end instead), and the QuickShape
//      hold is armed (quickshape_hold.h);
//   2. drag: every move adds a sample (or moves a recognised line's end); the stroke lives in its
//      own coverage and reaches the screen through the tile cache;
//   3. release: the stroke catches up with the pointer and is written into the layer once,
//      committing the edit; a stroke that painted nothing abandons it.
#pragma once

#include <optional>
#include <span>

#include "app/workspace/tools/tool_behaviour.h"
#include "engine/stroke.h"

namespace ivelorn {

struct OpenDrawing;

void brush_press(App& app, const ToolPress& press);
void brush_drag(App& app, const ToolDrag& drag);
void brush_release(App& app, platform::Modifiers mods);
void brush_cancel(App& app);
// The QuickShape hold check (quickshape_hold.h).
void brush_frame(App& app, const ToolFrame& frame, CanvasRepaint& repaint);
void brush_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

// The live stroke (a brush, eraser or gradient stroke) taken out of the gesture, which ends,
// finished and written into the active layer, committing the edit begun at its press, and handed
// back. A stroke that painted nothing,
// or whose layer is gone, abandons the edit and gives none. None also when there is no stroke.
std::optional<Stroke> commit_live_stroke(OpenDrawing& drawing);

// Paints one stroke through every sample onto the active layer as one undo step (no refusals).
void paint_stroke_points(App& app, std::span<const StrokeSample> samples);

// The live stroke dropped unwritten with its gesture, its tiles redrawn without it, and the edit
// begun at its press abandoned. Nothing when there is none.
void drop_live_stroke(OpenDrawing& drawing);

}  // namespace ivelorn
