// The layout of the screen: the home screen, or the workspace around the canvas.
#include "app/layout.h"

#include <imgui.h>

#include <cmath>

#include "app/app.h"
#include "app/autosave.h"
#include "app/frame_steps.h"
#include "app/workspace/canvas_input.h"
#include "ui/gl_textures.h"

namespace ivelorn {
namespace {

constexpr ImGuiWindowFlags PANEL_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoNavFocus;

float to_32nd(float v) {
    return std::round(v * 32.0f) / 32.0f;
}

// A full-size panel over the content rectangle, filled with `fill`.
bool begin_central_panel(const char* id, Color32 fill, ImVec2 padding) {
    const ViewRect r = content_rect();
    ImGui::SetNextWindowPos(ImVec2(r.x0, r.y0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, straight_vec4(fill));
    const bool open = ImGui::Begin(id, nullptr, PANEL_FLAGS);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    return open;
}

// The central panel's body while a drawing is open.
void canvas_panel(App& app, platform::WindowShell& shell, FrameEvents events) {
    canvas_view(app, shell, events);
}

}  // namespace

ViewRect content_rect() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    return {to_32nd(vp->WorkPos.x), to_32nd(vp->WorkPos.y), to_32nd(vp->WorkPos.x + vp->WorkSize.x),
            to_32nd(vp->WorkPos.y + vp->WorkSize.y)};
}

void layout_screen(App& app, platform::WindowShell& shell, FrameEvents events) {
    collect_released_textures();
    const ThemeColors& c = *app.theme_colors;
    if (!app.drawing) {
        if (begin_central_panel("##home", c.home_bg, ImVec2(36.0f, 28.0f))) {
            // The home screen's contents are laid out here.
        }
        ImGui::End();
        return;
    }
    if (begin_central_panel("##canvas-panel", c.canvas_bg, ImVec2(0.0f, 0.0f))) {
        canvas_panel(app, shell, events);
    }
    ImGui::End();
}

void focus_ring(App&, platform::WindowShell&) {}
void saving_label(App& app, platform::WindowShell&) {
    show_saving_label(app);
}

}  // namespace ivelorn
