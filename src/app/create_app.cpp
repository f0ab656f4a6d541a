/*
 * Builds the App, which owns the program's state, and answers whether a QA run is active.
 * create_app works in a fixed order: the settings, then the fonts and theme that depend on them,
 * then the icon cache, and last the QA script and the file argument, because opening a file reads
 * and saves state set up before it.
 */
#include "app/create_app.h"

#include <utility>

#include "app/document_commands.h"
#include "app/qa/qa_state.h"
#include "app/qa/script.h"
#include "app/workers.h"
#include "app/workspace/home_screen.h"
#include "app/workspace/selection_commands.h"
#include "app/workspace/workspace.h"
#include "ui/fonts.h"
#include "ui/gl_textures.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace ivelorn {

// Defined here, above the workspace, home screen and QA runner whose state the App owns.
App::App()
    : qa(std::make_unique<QaState>()),
      home(std::make_unique<HomeScreen>()),
      workspace(std::make_unique<Workspace>()) {}
App::~App() = default;
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;

bool qa_active(const App& app) {
    return qa_active(*app.qa);
}

App create_app(platform::WindowShell& shell, Settings settings, const LaunchArgs& args,
               std::unique_ptr<UiFonts> fonts) {
    App app;
    app.settings = std::move(settings);
    workspace(app).clipboard = system_clipboard(shell);
    app.fonts = fonts ? std::move(fonts) : std::make_unique<UiFonts>();
    app.system_scheme = platform::system_color_scheme();
    app.theme_colors =
        &apply_appearance(*app.fonts, app.settings.lang, app.settings.theme, app.system_scheme);
    app.applied_language = system_language(app.settings.lang);
    app.applied_theme = app.settings.theme;
    // Anything but Light counts as dark.
    app.applied_dark_mode = app.system_scheme != platform::SystemColorScheme::Light;
    // The widgets get a plain pointer; it stays valid when the App is moved out, because the fonts
    // live on the heap behind a unique_ptr.
    set_widget_fonts(app.fonts.get());
    app.icon_cache = std::make_unique<IconCache>(gl_texture_service());
    app.warm_pixel_bytes = WARM_PIXEL_BYTES;
    if (args.qa_arg) app.qa->commands = load_qa_script(*args.qa_arg);
    if (args.file_arg) open_file(app, *args.file_arg);
    return app;
}

}  // namespace ivelorn
