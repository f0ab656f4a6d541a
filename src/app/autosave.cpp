// Save results, autosave and recovery.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void poll_file_dialog(App&, platform::WindowShell&) {}
void poll_save_outcome(App&, platform::WindowShell&) {}
void decide_autosave(App&, platform::WindowShell&) {}

}  // namespace ivelorn
