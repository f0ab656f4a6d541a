// The canvas's input state between frames, kept per drawing: who owns the press, the pressing
// tool's gesture, the touches and the view gesture they make, and what the tools remember from
// one press to the next. The canvas widget (canvas_input.h) fills it from the frame's input; the
// tools read and write it through their steps.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "app/workspace/tools/tool_gesture.h"
#include "app/workspace/view.h"

namespace ivelorn {

// Who owns the current press: nobody, the mouse, or one touch.
struct PressOwner {
    enum class Kind : uint8_t { None, Mouse, Touch };
    Kind kind = Kind::None;
    uint64_t touch_id = 0;
    static PressOwner none() { return {}; }
    static PressOwner mouse() { return {Kind::Mouse, 0}; }
    static PressOwner touch(uint64_t id) { return {Kind::Touch, id}; }
    bool is_none() const { return kind == Kind::None; }
    friend bool operator==(PressOwner, PressOwner) = default;
};

struct SelectionOutline {
    uint64_t selection_id = 0;
    // x0, y0, x1, y1 in canvas pixels, walked loop by loop, each starting `start` pixels along
    // its loop (the dashes run on from one piece to the next).
    struct Piece {
        std::array<float, 4> segment;
        double start = 0.0;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    std::vector<Piece> pieces;
};

// The two-finger gesture as measured in the previous frame.
struct TouchGesture {
    std::vector<uint64_t> ids;  // the touches it was measured over
    Vec2 centre;
    float spread = 0.0f;  // mean distance of the touches from the centre
    float angle = 0.0f;   // direction from the first touch to the second
};

struct CanvasInput {
    PressOwner owner;
    ToolGesture gesture;         // the pressing tool's own state (tools/tool_gesture.h)
    std::set<uint64_t> touches;  // ids currently down
    // Where each touch is, for the two-finger gesture.
    std::map<uint64_t, Vec2> touch_points;
    std::optional<TouchGesture> touch_gesture;
    double press_time = 0.0;
    double retouch_time = 0.0;
    std::optional<Vec2> pan_anchor;
    std::optional<Vec2> last_pointer;
    std::optional<Vec2> last_stroke_end;  // outlives its stroke: a Shift press draws a line from it
    bool eyedropper_drag = false;
    std::optional<SelectionOutline> selection_outline;
};

}  // namespace ivelorn
