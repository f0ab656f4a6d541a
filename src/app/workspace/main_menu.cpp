#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void menu_sheet(App&, platform::WindowShell&, float) {}

}  // namespace ivelorn
