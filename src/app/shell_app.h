// The App as the window shell sees it: created once the window is ready, fed before and during
// every frame, and told when the loop ends.
#pragma once

#include "app/launch_args.h"
#include "files/settings.h"
#include "platform/window_shell.h"

namespace ivelorn {

platform::ShellApp make_shell_app(Settings settings, LaunchArgs args);

}  // namespace ivelorn
