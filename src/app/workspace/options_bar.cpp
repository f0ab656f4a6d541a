#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void options_bar(App&, platform::WindowShell&) {}

}  // namespace ivelorn
