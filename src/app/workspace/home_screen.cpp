#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void home_screen(App&, platform::WindowShell&) {}

}  // namespace ivelorn
