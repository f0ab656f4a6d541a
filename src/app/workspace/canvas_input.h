// The canvas widget: the per-frame handling that turns the frame's input into presses, drags and
// releases (tools/tool_behaviour.h) and into pans, zooms and turns of the View, keeping the open
// drawing's pointer, touch and gesture state (tools/canvas_input_state.h).
//
// canvas_view, once a frame while a drawing is open:
//   1. reads the frame's input (events, modifiers, wheel, hover) into a CanvasFrame;
//   2. handles the events: touches first (a frame with a touch handles nothing else), else the
//      pointer; nothing starts while a free transform or an adjustment is pending, nor with a
//      press that closes a popup, but touch ends are still counted so that no id stays behind;
//   3. moves a live stroke's touched tiles into the cache's dirty set and keeps frames coming;
//   4. resolves a pending fit and applies the view gestures (two fingers, wheel, pinch);
//   5. picks the flip-book frame to show and brings the tile textures up to date;
//   6. draws the canvas (canvas_draw.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/view.h"
#include "platform/raw_input.h"
#include "platform/window_shell.h"

namespace ivelorn {

struct App;
struct OpenDrawing;

// What the canvas reads from the toolkit in one frame (UI points and seconds).
struct CanvasFrame {
    double time = 0.0;
    std::span<const platform::RawEvent> events;
    ViewRect rect;
    platform::Modifiers mods;
    bool space_held = false;
    Vec2 scroll;                // the frame's scroll delta in points
    bool scroll_turns = false;  // the scroll came with Alt held: it turns the view
    float zoom_factor = 1.0f;   // 1 when there is none (Ctrl+wheel gives other values)
    bool hovered = false;       // the pointer is over the canvas widget
    bool held = false;          // a pointer button is held down on the canvas widget
    // A popup sheet or a popup of the toolkit is open: a press only closes it.
    bool popup_open = false;
    // Whether the topmost UI layer at a screen point is none or the canvas's own.
    std::function<bool(Vec2)> canvas_on_top;
};

// The pen-pressure exponent of a pressure_curve setting: clamped to 0.25..4, 1 for NaN (the
// setting comes from a file, where 0 or a negative number would make no curve).
float pressure_exponent(float pressure_curve);
// The pressure of a touch: 1 without force, else clamp(force, 0, 1) ^ pressure_exponent(curve).
float touch_pressure(std::optional<float> force, float pressure_curve);

// The gesture summary of the touches: translation, zoom and rotation since the last frame.
struct GestureDelta {
    size_t touches = 0;
    Vec2 centre;
    Vec2 translation;
    float zoom = 1.0f;
    float rotation = 0.0f;
};
std::optional<GestureDelta> measure_gesture(CanvasInput& input);

// The flip-book frame to show and whether onion skins are allowed.
std::pair<uint64_t, bool> shown_frame(const OpenDrawing& drawing, double time);

// Steps 2 to 9 of a canvas frame (everything but the textures and the drawing). Needs an open
// drawing; returns the repaint the canvas asks for.
CanvasRepaint canvas_handle_frame(App& app, const CanvasFrame& frame);

// Adds the frame's wheel turns to its zoom factor (Ctrl held) or scroll (with Alt, a turn of
// the view), by the modifiers held as each turned: on a loaded machine a quick Ctrl+wheel's
// press, turn and release may all come in one frame, whose own modifiers then show no Ctrl.
void read_wheel(CanvasFrame& frame);

// The window lost the input focus: no touch end and no button release will come for what is down.
void canvas_focus_lost(App& app, double time);

// The widget itself, from the central panel: takes the rest of the current window's region.
void canvas_view(App& app, platform::WindowShell& shell,
                 std::span<const platform::RawEvent> events);

}  // namespace ivelorn
