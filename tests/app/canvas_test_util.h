// The canvas as the tool and input tests drive it: pointer events as the window shell reports
// them, and one frame of canvas input in an 800 x 600 view.
#pragma once

#include <variant>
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

// The gesture in progress when it is a G, else none.
template <class G>
G* gesture(OpenDrawing& d) {
    return std::get_if<G>(&d.canvas_input->gesture);
}
template <class G>
const G* gesture(const OpenDrawing& d) {
    return std::get_if<G>(&d.canvas_input->gesture);
}

// The brush or eraser stroke's recognised shape, or none.
inline const QuickShape* quick_shape(const OpenDrawing& d) {
    const BrushGesture* g = gesture<BrushGesture>(d);
    return g && g->quick_shape ? &*g->quick_shape : nullptr;
}

// The points of a selection or lasso-fill drag in progress; none outside one.
inline std::vector<Vec2> drag_points(const OpenDrawing& d) {
    if (const auto* s = gesture<SelectGesture>(d)) return s->points;
    if (const auto* l = gesture<LassoFillGesture>(d)) return l->points;
    return {};
}

// A brush stroke left live as a press leaves it (without its edit), for what a live stroke holds
// back.
inline void start_fake_stroke(OpenDrawing& d, Stroke s) {
    d.canvas_input->gesture = BrushGesture{.live_stroke = std::move(s)};
}

}  // namespace ivelorn::test
