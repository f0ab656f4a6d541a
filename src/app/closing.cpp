// Closing the window or the drawing, the save-changes question, and dropped files.
//
// A window-close request:
//   1. no drawing, nothing unsaved, or a QA run: the window closes (after any save in flight);
//   2. unsaved changes: the close is cancelled and the question is shown;
//   3. the question's Save starts the save and keeps the window; Don't save drops the drawing
//      and the recovery file and closes; Cancel forgets the request.
// A request while the question raised by the window is still shown closes without asking; one
// that finds the drawing still modified after a failed or cancelled save asks again.
#include "app/closing.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "app/app.h"
#include "app/background_writes.h"
#include "app/document_commands.h"
#include "app/frame_steps.h"
#include "app/pending_work.h"
#include "app/workers.h"
#include "app/workspace/workspace.h"
#include "engine/layer_ops.h"
#include "files/formats.h"
#include "files/lossy_text.h"
#include "files/open.h"
#include "os/logging.h"
#include "ui/escape_key.h"
#include "ui/fonts.h"
#include "ui/i18n.h"
#include "ui/repaint.h"
#include "ui/text_styles.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

// The dropped picture as a new layer above the active one, centred: a larger picture starts left
// of or above the canvas and is cut off there. Nothing while a stroke is live.
void drop_picture(App& app, const std::filesystem::path& path, const RgbaImage& picture) {
    if (!begin_edit(app)) return;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    const int32_t x = int32_t((int64_t(doc.width) - int64_t(picture.width)) / 2);
    const int32_t y = int32_t((int64_t(doc.height) - int64_t(picture.height)) / 2);
    add_picture_layer(doc, utf8_lossy(path.stem().string()), picture, x, y);
    commit_edit_whole(d);
}

}  // namespace

std::optional<CloseChoice> close_question_window(App& app) {
    const ThemeColors& c = *app.theme_colors;
    constexpr const char* ID = "close-question";
    if (!ImGui::IsPopupOpen(ID)) ImGui::OpenPopup(ID);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    push_floating_frame(c, ImVec2(20.0f, 20.0f));
    // The backdrop is drawn when the frame ends, after any push would have been popped: the
    // style's own colour must be the scrim.
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = straight_vec4(c.scrim);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    std::optional<CloseChoice> choice;
    if (ImGui::BeginPopupModal(ID, nullptr, flags)) {
        // The toolkit fades the backdrop in over a few frames: keep them coming until it is whole.
        if (GImGui->DimBgRatio < 1.0f) ui_repaint_request().ask(0);
        draw_frame_shadow(c);
        constexpr float WIDTH = 320.0f;
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + WIDTH);
        ImFont* heading =
            app.fonts ? font_for(*app.fonts, FontFamily::SansSemibold, 15.0f) : nullptr;
        if (heading) ImGui::PushFont(heading);
        ImGui::PushStyleColor(ImGuiCol_Text, straight_vec4(c.text_primary));
        ImGui::TextWrapped("%s", std::string(tr("Save changes to this drawing?")).c_str());
        ImGui::PopStyleColor();
        if (heading) ImGui::PopFont();
        ImGui::Dummy(ImVec2(WIDTH, 6.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, straight_vec4(c.text_secondary));
        ImGui::TextWrapped(
            "%s", std::string(tr("Your changes are lost if you don't save them.")).c_str());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        ImGui::Dummy(ImVec2(WIDTH, 16.0f));

        ImGui::PushStyleColor(ImGuiCol_Button, straight_vec4(c.accent));
        ImGui::PushStyleColor(ImGuiCol_Text, straight_vec4(c.on_accent));
        if (ImGui::Button(std::string(tr("Save")).c_str())) choice = CloseChoice::Save;
        ImGui::PopStyleColor(2);
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Button, straight_vec4(c.button_bg));
        ImGui::PushStyleColor(ImGuiCol_Text, straight_vec4(c.text_primary));
        if (ImGui::Button(std::string(tr("Don't save")).c_str())) choice = CloseChoice::DontSave;
        ImGui::SameLine();
        if (ImGui::Button(std::string(tr("Cancel")).c_str())) choice = CloseChoice::Cancel;
        ImGui::PopStyleColor(2);
        if (!choice && escape_pressed()) {
            choice = CloseChoice::Cancel;
        }
        if (choice) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    pop_floating_frame();
    return choice;
}

void request_close_drawing(App& app) {
    if (app.drawing && app.drawing->modified) {
        app.close_question_open = true;
        app.close_from_window = false;
        return;
    }
    replace_drawing(app, std::nullopt);
    workspace(app).popup = Popup::None;
}

WindowCloseAction window_close_requested(App& app) {
    if (app.close_from_window) {
        // A second click while the window's question is shown, or what it asked about is saved
        // (or being saved: the close waits and checks again).
        if (app.close_question_open || !app.drawing || !app.drawing->modified ||
            save_in_flight(app)) {
            return WindowCloseAction::Close;
        }
        // Left over from a failed or cancelled save: ask again.
    }
    if (!app.drawing) return WindowCloseAction::Close;
    if (app.drawing->modified && !qa_active(app)) {
        app.close_question_open = true;
        app.close_from_window = true;
        return WindowCloseAction::Keep;
    }
    return WindowCloseAction::Close;
}

bool answer_close_question(App& app, CloseChoice choice) {
    app.close_question_open = false;
    switch (choice) {
        case CloseChoice::Save:
            app.close_after_save = !app.close_from_window;
            save_drawing(app);
            return false;
        case CloseChoice::DontSave:
            delete_recovery_file(app);
            replace_drawing(app, std::nullopt);
            workspace(app).popup = Popup::None;
            return app.close_from_window;
        case CloseChoice::Cancel:
            app.close_from_window = false;
            return false;
    }
    return false;
}

void drop_files(App& app, const std::vector<std::string>& paths) {
    for (const std::string& text : paths) {
        const std::filesystem::path path(text);
        if (is_document_path(path) || !app.drawing) {
            if (app.drawing && app.drawing->modified) {
                set_status_message_until(app, std::string(tr("Save or close this drawing first.")),
                                         NEVER_EXPIRES);
                continue;
            }
            open_file(app, path);
            continue;
        }
        Result<RgbaImage> picture = Error{};
        try {
            picture = load_dropped_picture(path);
        } catch (...) {
            picture = Error{current_exception_text(), {}};
        }
        if (!picture || picture->width == 0 || picture->height == 0) {
            // The decoder's own words mean little to the user; the log keeps them.
            const std::string text = tr_fmt("Couldn't open {}: {}", path, tr("not an image"));
            os::log_target("ivelorn::gui")
                .warn("{} ({})", text, picture ? "an empty picture" : picture.error().text());
            set_status_message_until(app, text, NEVER_EXPIRES);
            continue;
        }
        drop_picture(app, path, *picture);
    }
}

void close_window(App& app, platform::WindowShell& shell) {
    if (save_in_flight(app)) {
        app.close_when_saved = true;
        shell.repaint();
        return;
    }
    save_app_settings(app);
    shell.close();
}

WindowCloseAction close_after_saves(App& app) {
    if (app.drawing && app.drawing->modified && !qa_active(app)) {
        app.close_question_open = true;
        app.close_from_window = true;
        return WindowCloseAction::Keep;
    }
    return WindowCloseAction::Close;
}

void finish_window_close(App& app, platform::WindowShell& shell) {
    if (close_after_saves(app) == WindowCloseAction::Keep) return;
    save_app_settings(app);
    shell.close();
}

// ---- the frame steps ---------------------------------------------------------------------------

void handle_close_request(App& app, platform::WindowShell& shell, FrameEvents events) {
    for (const auto& e : events) {
        if (!std::holds_alternative<platform::CloseRequested>(e)) continue;
        if (app.close_when_saved) continue;  // already closing once the saves are done
        if (window_close_requested(app) == WindowCloseAction::Close) close_window(app, shell);
    }
}

void handle_dropped_files(App& app, platform::WindowShell&, FrameEvents events) {
    for (const auto& e : events) {
        if (const auto* drop = std::get_if<platform::FilesDropped>(&e))
            drop_files(app, drop->paths);
    }
}

void close_question(App& app, platform::WindowShell& shell) {
    if (!app.close_question_open) return;
    const std::optional<CloseChoice> choice = close_question_window(app);
    if (choice && answer_close_question(app, *choice)) close_window(app, shell);
}

}  // namespace ivelorn
