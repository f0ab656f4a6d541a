// Adjustments of the active layer: the preview worker's results and the adjustment dialog.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void update_adjustment_preview(App&, platform::WindowShell&) {}
void adjustment_dialog(App&, platform::WindowShell&) {}

}  // namespace ivelorn
