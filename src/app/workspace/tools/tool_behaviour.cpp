#include "app/workspace/tools/tool_behaviour.h"

#include <iterator>

#include "app/app.h"
#include "app/workspace/tool_input.h"
#include "app/workspace/tools/brush.h"
#include "app/workspace/tools/eyedropper.h"
#include "app/workspace/tools/fill.h"
#include "app/workspace/tools/retouch.h"
#include "app/workspace/tools/select.h"
#include "app/workspace/tools/smudge.h"
#include "app/workspace/tools/transform.h"

namespace ivelorn {
namespace {

// Focus lost mid-press: what is down is finished as its release would finish it.
void finish_press(App& app) {
    canvas_release(app, {});
}

// Focus lost mid-press for a stroke that wrote into the layer as it went: it is taken back.
void drop_press(App& app) {
    cancel_gesture(app);
}

// Indexed by Tool.
constexpr ToolBehaviour BEHAVIOURS[] = {
    /* Brush */
    {brush_press, brush_drag, brush_release, brush_cancel, brush_frame, finish_press,
     brush_overlay},
    /* Eraser */
    {brush_press, brush_drag, brush_release, brush_cancel, brush_frame, finish_press,
     brush_overlay},
    /* Fill */
    {fill_press, fill_drag, fill_release, fill_cancel, fill_frame, finish_press, fill_overlay},
    /* Picker */
    {eyedropper_press, eyedropper_drag, eyedropper_release, eyedropper_cancel, no_frame,
     finish_press, eyedropper_overlay},
    /* Smudge */
    {smudge_press, smudge_drag, smudge_release, smudge_cancel, no_frame, drop_press,
     smudge_overlay},
    /* Transform */
    {transform_press, transform_drag, transform_release, transform_cancel, no_frame, finish_press,
     transform_overlay},
    /* Select */
    {select_press, select_drag, select_release, select_cancel, no_frame, finish_press,
     select_overlay},
    /* Retouch */
    {retouch_press, retouch_drag, retouch_release, retouch_cancel, retouch_frame, drop_press,
     retouch_overlay},
};
static_assert(std::size(BEHAVIOURS) == size_t(Tool::Retouch) + 1, "one row per tool");

}  // namespace

const ToolBehaviour& tool_behaviour(Tool tool) {
    const auto i = size_t(tool);
    return BEHAVIOURS[i < std::size(BEHAVIOURS) ? i : 0];
}

void take_press(CanvasInput& in, const ToolPress& press) {
    in.owner = press.is_touch ? PressOwner::touch(press.touch_id) : PressOwner::mouse();
}

void no_frame(App&, const ToolFrame&, CanvasRepaint&) {}

}  // namespace ivelorn
