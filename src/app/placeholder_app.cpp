/*
 * Builds a shell app from two closures, one setting the clear colour and one closing the window on
 * a close request, with other events ignored.
 */
#include "app/placeholder_app.h"

#include <memory>
#include <variant>

namespace ivelorn {

platform::ShellApp make_placeholder_app(Settings settings, LaunchArgs args) {
    struct State {
        Settings settings;
        LaunchArgs args;
    };
    // Both closures hold this pointer, so the settings and arguments outlive this function.
    auto state = std::make_shared<State>(State{std::move(settings), std::move(args)});
    platform::ShellApp app;
    app.create = [state](platform::WindowShell& shell) {
        shell.set_clear_color(0.11f, 0.11f, 0.12f, 1.0f);
    };
    app.frame = [state](platform::WindowShell& shell, std::span<const platform::RawEvent> events) {
        for (const platform::RawEvent& e : events) {
            if (std::holds_alternative<platform::CloseRequested>(e)) shell.close();
        }
    };
    return app;
}

}  // namespace ivelorn
