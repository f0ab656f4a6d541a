// The reference picture's floating window.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void reference_window(App&, platform::WindowShell&) {}

}  // namespace ivelorn
