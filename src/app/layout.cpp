// The layout of the screen: the home screen, or the workspace around the canvas.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void layout_screen(App&, platform::WindowShell&, FrameEvents) {}
void focus_ring(App&, platform::WindowShell&) {}
void saving_label(App&, platform::WindowShell&) {}

}  // namespace ivelorn
