#include "app/workspace/tools/smudge.h"

namespace ivelorn {

// The smudge stroke comes with the smudge tool; it will live in the canvas input beside the
// brush stroke.
void smudge_press(App&, const ToolPress&) {}
void smudge_drag(App&, const ToolDrag&) {}
void smudge_release(App&, platform::Modifiers) {}
void smudge_cancel(App&) {}
void smudge_overlay(const App&, ImDrawList*, const ViewRect&) {}

}  // namespace ivelorn
