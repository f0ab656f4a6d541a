// Keyboard shortcuts.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void handle_keyboard(App&, platform::WindowShell&, FrameEvents) {}

}  // namespace ivelorn
