#include "app/app.h"
#include "app/workspace/panels.h"

namespace ivelorn {

void transform_bar(App&, platform::WindowShell&) {}

}  // namespace ivelorn
