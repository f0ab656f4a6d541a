#include "app/workspace/tools/eyedropper.h"

#include "app/app.h"

namespace ivelorn {

// The sampling itself and the loupe drawn at the pointer come with the eyedropper.
void eyedropper_press(App& app, const ToolPress& press) {
    app.drawing->canvas_input.eyedropper_drag = !press.is_touch;
}
void eyedropper_overlay(const App&, ImDrawList*, const ViewRect&) {}

// The press is never taken, so no drag or release reaches the tool; a sampling drag ends with
// the button's release, whatever the tool is by then.
void eyedropper_drag(App&, const ToolDrag&) {}
void eyedropper_release(App&, platform::Modifiers) {}
void eyedropper_cancel(App&) {}

}  // namespace ivelorn
