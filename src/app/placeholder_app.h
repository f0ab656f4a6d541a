// A stand-in for the application object until it exists: an empty dark window that closes when
// asked to. Replace `make_placeholder_app` in start.cpp by the real creator.
#pragma once

#include "app/launch_args.h"
#include "files/settings.h"
#include "platform/window_shell.h"

namespace ivelorn {

platform::ShellApp make_placeholder_app(Settings settings, LaunchArgs args);

}  // namespace ivelorn
