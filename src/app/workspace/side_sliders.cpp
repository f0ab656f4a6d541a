#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void side_sliders(App&, platform::WindowShell&) {}

}  // namespace ivelorn
