#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void colour_panel(App&, platform::WindowShell&, float) {}

}  // namespace ivelorn
