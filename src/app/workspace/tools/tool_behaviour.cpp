#include "app/workspace/tools/tool_behaviour.h"

#include <iterator>

#include "app/app.h"
#include "app/workspace/tools/brush.h"
#include "app/workspace/tools/eyedropper.h"
#include "app/workspace/tools/fill.h"
#include "app/workspace/tools/retouch.h"
#include "app/workspace/tools/select.h"
#include "app/workspace/tools/smudge.h"
#include "app/workspace/tools/transform.h"

namespace ivelorn {
namespace {

// Indexed by Tool.
constexpr ToolBehaviour BEHAVIOURS[] = {
    /* Brush */ {brush_press, brush_drag, brush_release, brush_cancel, brush_overlay},
    /* Eraser */ {brush_press, brush_drag, brush_release, brush_cancel, brush_overlay},
    /* Fill */ {fill_press, fill_drag, fill_release, fill_cancel, fill_overlay},
    /* Picker */
    {eyedropper_press, eyedropper_drag, eyedropper_release, eyedropper_cancel, eyedropper_overlay},
    /* Smudge */ {smudge_press, smudge_drag, smudge_release, smudge_cancel, smudge_overlay},
    /* Transform */
    {transform_press, transform_drag, transform_release, transform_cancel, transform_overlay},
    /* Select */ {select_press, select_drag, select_release, select_cancel, select_overlay},
    /* Retouch */ {retouch_press, retouch_drag, retouch_release, retouch_cancel, retouch_overlay},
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

}  // namespace ivelorn
