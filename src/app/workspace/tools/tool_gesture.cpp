/*
 * Answers which stroke, if any, the gesture variant holds, and drops drags that only collect
 * points.
 */
#include "app/workspace/tools/tool_gesture.h"

#include <utility>

namespace ivelorn {

bool stroke_is_live(const ToolGesture& g) {
    // Smudge and retouch have no Stroke to hand out, so they are tested by their alternative
    // alone.
    return live_stroke(g) || std::holds_alternative<SmudgeGesture>(g) ||
           std::holds_alternative<RetouchGesture>(g);
}

const Stroke* live_stroke(const ToolGesture& g) {
    if (const auto* b = std::get_if<BrushGesture>(&g)) return &b->live_stroke;
    // A gradient that has not built its stroke yet counts as having none.
    if (const auto* gr = std::get_if<GradientGesture>(&g); gr && gr->live_stroke) {
        return &*gr->live_stroke;
    }
    return nullptr;
}

Stroke* live_stroke(ToolGesture& g) {
    // The const overload does the search; the constness removed here was only added by as_const.
    return const_cast<Stroke*>(live_stroke(std::as_const(g)));
}

void abandon_drag(ToolGesture& g) {
    end_gesture<LassoFillGesture>(g);
    end_gesture<SelectGesture>(g);
}

}  // namespace ivelorn
