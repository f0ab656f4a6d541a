#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void layers_panel(App&, platform::WindowShell&, float) {}

}  // namespace ivelorn
