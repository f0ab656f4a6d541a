#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void toolbar(App&, platform::WindowShell&) {}

}  // namespace ivelorn
