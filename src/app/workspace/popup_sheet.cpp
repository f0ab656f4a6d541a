// The popup sheet that belongs to `popup`: placed under its toolbar button, holding its panel.
#include <imgui.h>

#include <algorithm>
#include <string_view>

#include "app/app.h"
#include "app/workspace/panels.h"
#include "ui/theme.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

struct Sheet {
    std::string_view anchor;
    float width;
    void (*body)(App&, platform::WindowShell&, float);
};

Sheet sheet_of(const App& app) {
    switch (app.popup) {
        case Popup::Brushes:
            return {app.tool == Tool::Eraser ? "eraser" : "brush", 360.0f, brushes_panel};
        case Popup::Layers:
            return {"layers", 320.0f, layers_panel};
        case Popup::Colour:
            return {"color", 288.0f, colour_panel};
        case Popup::Menu:
            return {"menu", 280.0f, menu_sheet};
        case Popup::Adjustments:
        case Popup::None:
            break;
    }
    return {"adjust", 250.0f, adjustments_panel};
}

}  // namespace

void popup_sheet(App& app, platform::WindowShell& shell) {
    if (app.popup == Popup::None) return;
    const Sheet sheet = sheet_of(app);
    const AnchorRect a = popup_anchor(*ImGui::GetCurrentContext(), sheet.anchor);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float screen_left = vp->Pos.x;
    const float screen_right = vp->Pos.x + vp->Size.x;
    float x = a.left;
    if (x + sheet.width > screen_right - 8.0f) {
        x = std::max(screen_right - 8.0f - sheet.width, screen_left + 8.0f);
    }
    const ThemeColors& c = *app.theme_colors;
    ImGui::SetNextWindowPos(ImVec2(x, a.bottom + 6.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(sheet.width, 0.0f), ImGuiCond_Always);
    push_floating_frame(c, ImVec2(8.0f, 8.0f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration |
                                       ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##popup-sheet", nullptr, flags)) {
        draw_frame_shadow(c);
        sheet.body(app, shell, sheet.width);
    }
    ImGui::End();
    pop_floating_frame();
}

}  // namespace ivelorn
