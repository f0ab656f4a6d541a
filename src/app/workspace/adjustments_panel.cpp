#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void adjustments_panel(App&, platform::WindowShell&, float) {}

}  // namespace ivelorn
