#include "app/app.h"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "app/frame_steps.h"
#include "os/logging.h"
#include "ui/escape_key.h"
#include "ui/fonts.h"
#include "ui/i18n.h"
#include "ui/icons.h"
#include "ui/repaint.h"
#include "ui/text_overruns.h"
#include "ui/widgets.h"
#include "ui/window_sizing.h"

namespace ivelorn {
namespace {

constexpr double TOAST_SECONDS = 2.5;

bool dark_mode_of(platform::SystemColorScheme s) {
    return s != platform::SystemColorScheme::Light;
}

// Step 15: the toast at the bottom centre; a click dismisses it.
void status_toast(App& app, platform::WindowShell& shell) {
    if (!app.status.text) return;
    const double now = shell.time();
    if (app.status.expires_at < now) {
        app.status.text.reset();
        return;
    }
    const ThemeColors& c = *app.theme_colors;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Over the options, transform or adjustment bar or the flip-book bar the toast would hide the
    // controls: it sits above a bar that is shown.
    float bottom = vp->WorkPos.y + vp->WorkSize.y - 28.0f;
    if (const std::optional<float> bar = bottom_bar_top()) bottom = std::min(bottom, *bar - 8.0f);
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, bottom), ImGuiCond_Always,
                            ImVec2(0.5f, 1.0f));
    push_floating_frame(c, ImVec2(14.0f, 9.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, straight_vec4(c.text_primary));
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_Tooltip;
    if (ImGui::Begin("##status-toast", nullptr, flags)) {
        draw_frame_shadow(c);
        ImGui::TextUnformatted(app.status.text->c_str());
        if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
            app.status.text.reset();
        }
    }
    ImGui::End();
    ImGui::PopStyleColor();
    pop_floating_frame();
    shell.repaint_after(0.25);
}

// At the end of a frame: a window that takes its new size only in the next frame asks for that
// frame; with the log of "ivelorn::ui" at debug, a frame that shows the stand-in of a missing
// glyph says so.
void end_frame_checks(const App& app) {
    if (windows_still_sizing()) ui_repaint_request().ask(0);
    spdlog::logger& log = os::log_target("ivelorn::ui");
    if (!log.should_log(spdlog::level::debug)) return;
    const std::vector<TextOverrun> missing =
        find_missing_glyphs(frame_draw_lists(), *ImGui::GetIO().Fonts);
    if (missing.empty()) return;
    log.debug("frame {}: {} missing glyphs drawn, in {}", app.frame_count, missing.size(),
              missing.front().owner);
}

}  // namespace

void check_appearance(App& app, platform::SystemColorScheme system) {
    const Language lang = system_language(app.settings.lang);
    const Theme theme = app.settings.theme;
    const bool dark = dark_mode_of(system);
    if (lang == app.applied_language && theme == app.applied_theme &&
        dark == app.applied_dark_mode) {
        return;
    }
    // Text of the new language drawn before its glyphs are baked would show "?" for each.
    if (lang != app.applied_language && !fonts_ready_for(*app.fonts, lang)) return;
    set_current_language(lang);
    app.theme_colors = &apply_appearance(*app.fonts, app.settings.lang, theme, system);
    app.applied_language = lang;
    app.applied_theme = theme;
    app.applied_dark_mode = dark;
}

void set_status_message(App& app, std::string text, double ui_time) {
    set_status_message_until(app, std::move(text), ui_time + TOAST_SECONDS);
}

void set_status_message_until(App& app, std::string text, double expires_at) {
    app.status.text = std::move(text);
    app.status.expires_at = expires_at;
}

void app_update(App& app, platform::WindowShell& shell,
                std::span<const platform::RawEvent> events) {
    app.frame_count += 1;
    for (const auto& e : events) {
        if (const auto* f = std::get_if<platform::FocusChanged>(&e)) {
            app.window_focused = f->focused;
            if (f->focused) app.system_scheme = platform::system_color_scheme();
        }
    }
    check_appearance(app, app.system_scheme);
    poll_file_dialog(app, shell);
    poll_save_outcome(app, shell);
    update_adjustment_preview(app, shell);
    decide_autosave(app, shell);
    show_write_failures(app, shell);
    handle_close_request(app, shell, events);
    handle_dropped_files(app, shell, events);
    handle_clipboard_answers(app, shell, events);
    route_escape();
    handle_keyboard(app, shell, events);
    layout_screen(app, shell, events);
    adjustment_dialog(app, shell);
    canvas_size_dialog(app, shell);
    reference_window(app, shell);
    close_question(app, shell);
    status_toast(app, shell);
    focus_ring(app, shell);
    saving_label(app, shell);
    if (qa_active(app)) qa_step(app, shell, events);
    end_frame_checks(app);
    hand_over_repaint(ui_repaint_request(), shell);
}

}  // namespace ivelorn
