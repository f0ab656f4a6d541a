/*
 * Builds the callbacks through which the window shell runs the App, all sharing one State. prepare
 * must come before create, because it makes the fonts that create hands to the App. From then on
 * the input hook readies fonts and scripted input ahead of a frame, and the frame callback updates
 * the App.
 */
#include "app/shell_app.h"

#include <backends/imgui_impl_opengl3.h>

#include <memory>
#include <optional>

#include "app/app.h"
#include "app/autosave.h"
#include "app/create_app.h"
#include "app/qa/runner.h"
#include "ui/fonts.h"

namespace ivelorn {

platform::ShellApp make_shell_app(Settings settings, LaunchArgs args, FontsAhead fonts) {
    struct State {
        Settings settings;
        LaunchArgs args;
        FontsAhead fonts_ahead;
        std::unique_ptr<UiFonts> fonts;
        std::optional<App> app;
    };
    // Each callback holds a share, so the State outlives this function and lasts until the last
    // callback is gone.
    auto state = std::make_shared<State>(
        State{std::move(settings), std::move(args), std::move(fonts), nullptr, {}});
    platform::ShellApp shell_app;
    shell_app.prepare = [state] {
        state->fonts = std::make_unique<UiFonts>();
        wait_for_fonts_ahead(*state->fonts, state->fonts_ahead);
    };
    shell_app.create = [state](platform::WindowShell& shell) {
        // Settings and fonts are moved out of the State, so this can run only once.
        state->app.emplace(
            create_app(shell, std::move(state->settings), state->args, std::move(state->fonts)));
        const ThemeColors& c = *state->app->theme_colors;
        const ImVec4 bg = straight_vec4(c.home_bg);
        shell.set_clear_color(bg.x, bg.y, bg.z, bg.w);
    };
    shell_app.raw_input_hook = [state](platform::WindowShell&,
                                       std::vector<platform::RawEvent>& pending) {
        if (!state->app) return;
        App& app = *state->app;
        // A language switch rebuilds the font atlas between frames, never inside one.
        if (app.fonts && apply_pending_fonts(*app.fonts)) {
            // The backend's texture still holds the old atlas; without a new upload, glyph
            // coordinates from the rebuilt atlas would point into the old picture.
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        qa_raw_input_hook(app, pending);
    };
    shell_app.frame = [state](platform::WindowShell& shell,
                              std::span<const platform::RawEvent> events) {
        if (state->app) app_update(*state->app, shell, events);
    };
    shell_app.exit = [state]() {
        // If the loop ends before create has run, there is no App to tell.
        if (state->app) app_on_exit(*state->app);
    };
    return shell_app;
}

}  // namespace ivelorn
