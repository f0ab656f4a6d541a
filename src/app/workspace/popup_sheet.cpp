// The popup sheet that belongs to `popup`: placed under its toolbar button, holding its panel,
// closed by Escape (unless a drop-down list or a text field of the sheet takes it, escape_key.h)
// or by a press anywhere but on the sheet and its button.
#include "app/workspace/popup_sheet.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string_view>

#include "app/app.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/workspace.h"
#include "ui/escape_key.h"
#include "ui/floating_layers.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

struct Sheet {
    std::string_view anchor;
    float width;
    void (*body)(App&, platform::WindowShell&, float);
};

Sheet sheet_of(const App& app) {
    switch (workspace(app).popup) {
        case Popup::Brushes:
            return {active_tool_facts(app).erases ? "eraser" : "brush", 360.0f, brushes_panel};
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

constexpr const char* SHEET_ID = "##popup-sheet";

bool inside(const AnchorRect& r, float x, float y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The window under the pointer is the sheet, one of its children or a popup the body opened.
bool sheet_hovered(const ImGuiWindow* sheet) {
    for (const ImGuiWindow* w = GImGui->HoveredWindow; w; w = w->ParentWindow) {
        if (w == sheet) return true;
    }
    return false;
}

}  // namespace

bool popup_sheet_shown(const App& app) {
    return app.drawing && !app.ui_hidden && workspace(app).popup != Popup::None;
}

float sheet_left(float anchor_left, float width, float screen_left, float screen_right) {
    if (anchor_left + width <= screen_right - 8.0f) return anchor_left;
    return std::max(screen_right - 8.0f - width, screen_left + 8.0f);
}

bool sheet_closes(const SheetPointer& p, const AnchorRect& sheet, const AnchorRect& anchor) {
    if (p.escape) return true;
    return p.pressed && !p.hovered && !inside(sheet, p.x, p.y) && !inside(anchor, p.x, p.y);
}

void popup_sheet(App& app, platform::WindowShell& shell) {
    if (workspace(app).popup == Popup::None) return;
    const Sheet sheet = sheet_of(app);
    const AnchorRect a = popup_anchor(*ImGui::GetCurrentContext(), sheet.anchor);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // A sheet taller than the room below its button scrolls inside it, and is wider by the
    // scroll bar then (as it was laid out last frame), so that the bar covers none of its body.
    const float top = a.bottom + 6.0f;
    const float room = std::max(vp->Pos.y + vp->Size.y - 8.0f - top, 100.0f);
    const ImGuiWindow* last = ImGui::FindWindowByName(SHEET_ID);
    const bool scrolls = last && last->ScrollMax.y > 0.0f;
    const float width = sheet.width + (scrolls ? ImGui::GetStyle().ScrollbarSize : 0.0f);
    const float x = sheet_left(a.left, width, vp->Pos.x, vp->Pos.x + vp->Size.x);
    const ThemeColors& c = *app.theme_colors;
    ImGui::SetNextWindowPos(ImVec2(x, top), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, room));
    push_floating_frame(c, ImVec2(8.0f, 8.0f));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration |
                                       ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    AnchorRect rect;
    bool hovered = false;
    if (ImGui::Begin(SHEET_ID, nullptr, flags)) {
        keep_on_layer(UiLayer::Foreground);
        draw_frame_shadow(c);
        sheet.body(app, shell, sheet.width);
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        rect = {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
        hovered = sheet_hovered(ImGui::GetCurrentWindow());
    }
    ImGui::End();
    pop_floating_frame();

    const ImGuiIO& io = ImGui::GetIO();
    SheetPointer p;
    p.escape = escape_pressed();
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b) p.pressed |= ImGui::IsMouseClicked(b);
    p.hovered = hovered;
    p.x = io.MousePos.x;
    p.y = io.MousePos.y;
    if (sheet_closes(p, rect, a)) {
        workspace(app).popup = Popup::None;
        if (p.escape) take_escape();  // a transform or adjustment under the sheet goes on
    }
}

}  // namespace ivelorn
