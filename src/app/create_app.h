// Building the App once the window and its UI context exist.
#pragma once

#include "app/app.h"
#include "app/launch_args.h"
#include "files/settings.h"

namespace ivelorn {

// Applies the look for the settings, loads the QA script, starts on the home screen and opens the
// FILE argument. Never fails: problems end up on standard error or in the toast. `fonts` may hold
// an atlas baked ahead; without it (null) the fonts start empty.
App create_app(platform::WindowShell& shell, Settings settings, const LaunchArgs& args,
               std::unique_ptr<UiFonts> fonts);

}  // namespace ivelorn
