// The canvas as the tool and input tests drive it: pointer events as the window shell reports
// them, and one frame of canvas input in an 800 x 600 view.
#pragma once

#include <vector>

#include "app/app.h"
#include "app/workspace/canvas_input.h"
#include "platform/raw_input.h"

namespace ivelorn::test {

inline constexpr ViewRect CANVAS_RECT{0, 0, 800, 600};

inline platform::RawEvent moved(float x, float y) {
    platform::PointerMoved e;
    e.x = x;
    e.y = y;
    return e;
}

inline platform::RawEvent button(bool pressed, float x, float y) {
    platform::PointerButton e;
    e.pressed = pressed;
    e.x = x;
    e.y = y;
    return e;
}

// One frame of the canvas with the pointer over it.
inline CanvasRepaint run(App& app, std::vector<platform::RawEvent> events, double time = 1.0,
                         platform::Modifiers mods = {}) {
    CanvasFrame f;
    f.time = time;
    f.events = std::move(events);
    f.rect = CANVAS_RECT;
    f.mods = mods;
    f.hovered = true;
    return canvas_handle_frame(app, f);
}

}  // namespace ivelorn::test
