// The state of a gesture in progress, owned by the tool that pressed: one alternative per kind of
// gesture, none between presses. A tool reads its own alternative and does nothing when it is
// absent, so that a press never holds more than one live stroke and a selection or lasso drag
// has its points only while it lasts.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "app/workspace/view.h"
#include "engine/quick_shape.h"
#include "engine/retouch.h"
#include "engine/selection.h"
#include "engine/smudge.h"
#include "engine/stroke.h"

namespace ivelorn {

struct HoldTimer {
    Vec2 at;            // screen point of the anchor
    double time = 0.0;  // UI time of the anchor
};

// The brush and the eraser.
struct BrushGesture {
    Stroke live_stroke;
    std::optional<HoldTimer> hold_timer = std::nullopt;
    // The shape the live stroke has been replaced by (a recognised hold, a Shift line).
    std::optional<QuickShape> quick_shape = std::nullopt;
    float quick_shape_pressure = 1.0f;
};

// The fill tool in a gradient mode; the live stroke is made by the first frame after a move.
struct GradientGesture {
    Vec2 gradient_start;
    Vec2 gradient_end;
    bool gradient_stale = false;  // the end moved since the stroke was built
    std::optional<Stroke> live_stroke = std::nullopt;
};

struct LassoFillGesture {
    std::vector<Vec2> points;  // canvas pixels
};

struct SelectGesture {
    std::vector<Vec2> points;  // canvas pixels
    SelectCombine drag_combine = SelectCombine::New;
};

// Writes into the layer as it goes.
struct SmudgeGesture {
    SmudgeStroke live_smudge;
};

// Likewise, and dabs once a frame while held.
struct RetouchGesture {
    RetouchStroke live_retouch;
    float last_pressure = 1.0f;
};

using ToolGesture = std::variant<std::monostate, BrushGesture, GradientGesture, LassoFillGesture,
                                 SelectGesture, SmudgeGesture, RetouchGesture>;

// A stroke is live: a brush or eraser stroke, a gradient that has moved, a smudge or a retouch.
bool stroke_is_live(const ToolGesture& gesture);

// The brush, eraser or gradient stroke that reaches the screen through the tile cache; none for
// any other gesture.
const Stroke* live_stroke(const ToolGesture& gesture);
Stroke* live_stroke(ToolGesture& gesture);

// A selection or lasso-fill drag is dropped; any other gesture stays.
void abandon_drag(ToolGesture& gesture);

// Ends the gesture when it is a G; any other stays.
template <class G>
void end_gesture(ToolGesture& gesture) {
    if (std::holds_alternative<G>(gesture)) gesture = std::monostate{};
}

}  // namespace ivelorn
