// Tool press, drag and release on the canvas. A brush or eraser stroke, from press to release:
//   1. press: a hidden or locked active layer is refused with a toast; otherwise the undo
//      snapshot is taken, the press is owned by its pointer and a Stroke starts (a Shift press
//      after an earlier stroke starts a straight line from that stroke's end instead);
//   2. drag: every move of the owning pointer adds a sample (or moves the straight line's end);
//      the stroke lives in its own coverage and reaches the screen through the tile cache;
//   3. release: the stroke catches up with the pointer and is written into the layer once; a
//      stroke that painted nothing gives its undo snapshot back.
// The other tools keep their place here as named steps that do nothing yet.
#pragma once

#include <cstdint>

#include "app/workspace/view.h"
#include "platform/raw_input.h"

namespace ivelorn {

struct App;
struct OpenDrawing;

inline constexpr const char* HIDDEN_LAYER_MESSAGE = "This layer is hidden. Show it to paint on it.";
inline constexpr const char* LOCKED_LAYER_MESSAGE = "This layer is locked.";

// The drawing's View, resolving a pending fit against the rectangle first.
View& resolve_view(OpenDrawing& drawing, const ViewRect& rect);

void canvas_press(App& app, bool is_touch, uint64_t touch_id, Vec2 screen, float pressure,
                  const ViewRect& rect, double time, platform::Modifiers mods);
void canvas_drag(App& app, Vec2 screen, float pressure, const ViewRect& rect, double time);
void canvas_release(App& app, platform::Modifiers mods);

// A second finger soon after a touch press: the press is undone as if it never happened.
void cancel_young_press(OpenDrawing& drawing);

// Replaces the live stroke by a straight line from `start` to `end` drawn at `pressure`; the old
// stroke's tiles are redrawn without it.
void stroke_straight_line(OpenDrawing& drawing, Vec2 start, Vec2 end, float pressure);

}  // namespace ivelorn
