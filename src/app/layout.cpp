// The layout of the screen: the home screen, or the workspace around the canvas.
#include "app/layout.h"

#include <imgui.h>

#include <cmath>

#include "app/app.h"
#include "app/autosave.h"
#include "app/frame_steps.h"
#include "app/pending_work.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/tool_facts.h"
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

constexpr float TOOLBAR_HEIGHT = 52.0f;
constexpr float FLIPBOOK_BAR_HEIGHT = 44.0f;

// A panel over `r`, filled with `fill`.
bool begin_panel(const char* id, ViewRect r, Color32 fill, ImVec2 padding) {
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
    drop_undrawn_pictures(app);
    const ThemeColors& c = *app.theme_colors;
    ViewRect r = content_rect();
    if (!app.drawing) {
        if (begin_panel("##home", r, c.home_bg, ImVec2(36.0f, 28.0f))) home_screen(app, shell);
        ImGui::End();
        return;
    }
    if (!app.ui_hidden) {
        const ViewRect top{r.x0, r.y0, r.x1, r.y0 + TOOLBAR_HEIGHT};
        if (begin_panel("##toolbar", top, c.bar_bg, ImVec2(0.0f, 0.0f))) toolbar(app, shell);
        ImGui::End();
        r.y0 = top.y1;
        if (app.drawing->document.anim) {
            const ViewRect bottom{r.x0, r.y1 - FLIPBOOK_BAR_HEIGHT, r.x1, r.y1};
            if (begin_panel("##flipbook-bar", bottom, c.bar_bg, ImVec2(8.0f, 0.0f))) {
                flipbook_bar(app, shell);
            }
            ImGui::End();
            r.y1 = bottom.y0;
        }
    }
    if (begin_panel("##canvas-panel", r, c.canvas_bg, ImVec2(0.0f, 0.0f))) {
        canvas_panel(app, shell, events);
    }
    ImGui::End();
    if (app.ui_hidden || !app.drawing) return;

    if (!adjustment_pending(app) && tool_facts(app.tool).side_sliders) side_sliders(app, shell);
    popup_sheet(app, shell);
    if (transform_pending(app)) transform_bar(app, shell);
    const bool has_options =
        app.tool == Tool::Fill || app.tool == Tool::Select || app.tool == Tool::Retouch;
    if (has_options && !transform_pending(app) && !adjustment_pending(app)) options_bar(app, shell);
}

void focus_ring(App&, platform::WindowShell&) {}
void saving_label(App& app, platform::WindowShell&) {
    show_saving_label(app);
}

}  // namespace ivelorn
