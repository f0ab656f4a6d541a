#include "app/workspace/tools/transform.h"

namespace ivelorn {

void lift_transform(App&) {}

void transform_press(App&, const ToolPress&) {}
void transform_drag(App&, const ToolDrag&) {}
void transform_release(App&, platform::Modifiers) {}
void transform_cancel(App&) {}
void transform_overlay(const App&, ImDrawList*, const ViewRect&) {}

}  // namespace ivelorn
