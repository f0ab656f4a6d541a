// Presses, drags and releases on the canvas, handed to the active tool (tools/tool_behaviour.h).
//
// A press:
//   1. Alt held with a tool that allows it, or the picker: the eyedropper samples instead;
//   2. a tool that needs a paintable layer refuses a hidden or locked active layer with a toast
//      (nothing else happens: no undo step, the press is not taken);
//   3. the tool's press, which may take the press for its pointer.
// Drags and releases of the owning pointer go to the tool; the release frees the press.
#pragma once

#include <cstdint>

#include "app/workspace/view.h"
#include "platform/raw_input.h"

namespace ivelorn {

struct App;
struct OpenDrawing;
enum class Tool : uint8_t;

inline constexpr const char* HIDDEN_LAYER_MESSAGE = "This layer is hidden. Show it to paint on it.";
inline constexpr const char* LOCKED_LAYER_MESSAGE = "This layer is locked.";

// The drawing's View, resolving a pending fit against the rectangle first.
View& resolve_view(OpenDrawing& drawing, const ViewRect& rect);

void canvas_press(App& app, bool is_touch, uint64_t touch_id, Vec2 screen, float pressure,
                  const ViewRect& rect, double time, platform::Modifiers mods);
void canvas_drag(App& app, Vec2 screen, float pressure, const ViewRect& rect, double time);
void canvas_release(App& app, platform::Modifiers mods);

// The gesture in progress ends as if it had never started (a second finger soon after a touch
// press): the active tool drops its live state and abandons its edit, and the press is freed.
void cancel_gesture(App& app);

}  // namespace ivelorn
