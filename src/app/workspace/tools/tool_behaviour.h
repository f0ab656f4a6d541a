// What each tool does on the canvas: one row of steps per tool, each tool's steps in its own file
// beside this one, and the presses, drags and releases of the canvas handed to the active tool.
//
// A press on the canvas:
//   1. Alt held with a tool that allows it, or the picker: the eyedropper samples instead;
//   2. a tool that needs a paintable layer refuses a hidden or locked active layer with a toast
//      (nothing else happens: no undo step, the press is not taken);
//   3. the tool's press, which may take the press for its pointer.
// Drags and releases of the owning pointer go to the tool; the release frees the press.
//
// A tool's gesture, from press to release:
//   1. press: the tool starts its action; a press it takes (take_press) gets the drags and the
//      release of its pointer, and an edit of the drawing it begins stays open until then;
//   2. drag: every move of the owning pointer extends the action;
//   3. release: the action finishes, committing or abandoning its edit;
//   or cancel: a second finger soon after the press ends the gesture as if it had never started
//      (its edit abandoned, its live state dropped);
//   or focus_lost: the window lost the input focus mid-press, and no release will come.
// Once a canvas frame the active tool's frame step does what a held gesture does without input
// (a hold that keeps working, a rebuild of what the last move changed). The overlay draws what
// the tool shows over the canvas, after the tiles and the guides.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/workspace/view.h"
#include "platform/raw_input.h"

struct ImDrawList;

namespace ivelorn {

struct App;
struct CanvasInput;
enum class Tool : uint8_t;

// The cursor the canvas asks for.
enum class CanvasCursor : uint8_t { Default, Hidden, Crosshair, Move, Grab, Grabbing, NotAllowed };

inline constexpr const char* HIDDEN_LAYER_MESSAGE = "This layer is hidden. Show it to paint on it.";
inline constexpr const char* LOCKED_LAYER_MESSAGE = "This layer is locked.";

struct ToolPress {
    bool is_touch = false;
    uint64_t touch_id = 0;
    Vec2 screen;  // UI points
    Vec2 at;      // canvas pixels
    float pressure = 1.0f;
    double time = 0.0;  // UI seconds
    platform::Modifiers mods;
};

struct ToolDrag {
    Vec2 screen;
    Vec2 at;
    float pressure = 1.0f;
    double time = 0.0;
};

struct ToolFrame {
    double time = 0.0;  // UI seconds
    double dt = 0.0;    // seconds since the frame before (or since a retouch press)
};

// When the canvas asks for its next frame.
struct CanvasRepaint {
    bool now = false;
    std::optional<double> after;  // seconds
    void within(double seconds) { after = after ? std::min(*after, seconds) : seconds; }
};

struct ToolBehaviour {
    void (*press)(App&, const ToolPress&);
    void (*drag)(App&, const ToolDrag&);
    void (*release)(App&, platform::Modifiers);
    void (*cancel)(App&);
    void (*frame)(App&, const ToolFrame&, CanvasRepaint&);
    void (*focus_lost)(App&);
    void (*overlay)(const App&, ImDrawList*, const ViewRect&);
};

void canvas_press(App& app, bool is_touch, uint64_t touch_id, Vec2 screen, float pressure,
                  const ViewRect& rect, double time, platform::Modifiers mods);
void canvas_drag(App& app, Vec2 screen, float pressure, const ViewRect& rect, double time);
void canvas_release(App& app, platform::Modifiers mods);

// The gesture in progress ends as if it had never started (a second finger soon after a touch
// press): the active tool drops its live state and abandons its edit, and the press is freed.
void cancel_gesture(App& app);

// The steps of a tool. Each runs with an open drawing.
const ToolBehaviour& tool_behaviour(Tool tool);

// The press is owned by its pointer: only that pointer's moves and release reach the tool.
void take_press(CanvasInput& input, const ToolPress& press);

// The frame step of a tool that does nothing between its pointer's events.
void no_frame(App& app, const ToolFrame& frame, CanvasRepaint& repaint);

}  // namespace ivelorn
