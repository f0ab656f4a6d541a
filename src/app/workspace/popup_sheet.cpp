#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void popup_sheet(App&, platform::WindowShell&) {}

}  // namespace ivelorn
