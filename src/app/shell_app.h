// The App as the window shell sees it: created once the window is ready, fed before and during
// every frame, and told when the loop ends.
#pragma once

#include "app/launch_args.h"
#include "files/settings.h"
#include "platform/window_shell.h"
#include "ui/fonts.h"

namespace ivelorn {

// `fonts` is the glyph atlas being baked while the window opens (may be empty).
platform::ShellApp make_shell_app(Settings settings, LaunchArgs args, FontsAhead fonts);

}  // namespace ivelorn
