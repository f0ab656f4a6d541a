#include "app/workspace/tools/retouch.h"

namespace ivelorn {

// The retouch stroke comes with the Blur & liquify tool.
void retouch_press(App&, const ToolPress&) {}
void retouch_drag(App&, const ToolDrag&) {}
void retouch_release(App&, platform::Modifiers) {}
void retouch_cancel(App&) {}
void retouch_overlay(const App&, ImDrawList*, const ViewRect&) {}

}  // namespace ivelorn
