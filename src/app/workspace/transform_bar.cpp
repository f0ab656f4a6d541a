// The transform bar at the bottom centre while a free transform is pending: flips, reset, cancel
// and apply, with Escape and Enter. The action is carried out right after the bar.
#include <imgui.h>

#include <optional>

#include "app/app.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/transform.h"
#include "ui/floating_layers.h"
#include "ui/i18n.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

struct BarButton {
    const char* label;
    TransformBarAction action;
};
constexpr BarButton LEFT_BUTTONS[] = {{"Flip horizontal", TransformBarAction::FlipHorizontal},
                                      {"Flip vertical", TransformBarAction::FlipVertical},
                                      {"Reset", TransformBarAction::Reset}};

void vertical_rule(const ThemeColors& c) {
    const Interaction r = reserve("rule", ImVec2(1.0f, 20.0f), Sense::Hover);
    ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, straight_u32(c.border));
}

// The buttons in one row, vertically centred on the 28-point buttons; the clicked one's action.
std::optional<TransformBarAction> bar_buttons(const ThemeColors& c) {
    std::optional<TransformBarAction> action;
    for (const BarButton& b : LEFT_BUTTONS) {
        if (text_button(tr(b.label), std::nullopt, true, false, c).clicked) action = b.action;
        ImGui::SameLine();
    }
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + 4.0f);
    vertical_rule(c);
    ImGui::SameLine();
    ImGui::SetCursorPosY(y);
    if (text_button(tr("Cancel"), std::nullopt, true, false, c).clicked) {
        action = TransformBarAction::Cancel;
    }
    ImGui::SameLine();
    if (text_button(tr("Apply"), "↩", true, true, c).clicked) action = TransformBarAction::Apply;
    return action;
}

bool key_pressed(ImGuiKey key) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

}  // namespace

void transform_bar(App& app, platform::WindowShell&) {
    if (!app.drawing || !app.drawing->transform) return;
    const ThemeColors& c = *app.theme_colors;
    std::optional<TransformBarAction> action;
    if (begin_bottom_bar("##transform-bar", c, 22.0f, ImVec2(10.0f, 8.0f),
                         ImGuiWindowFlags_NoFocusOnAppearing)) {
        keep_on_layer(UiLayer::Foreground);
        action = bar_buttons(c);
    }
    end_bottom_bar();

    // Escape wins over a click of the same frame; Enter belongs to a focused widget when one is.
    if (key_pressed(ImGuiKey_Escape)) {
        action = TransformBarAction::Cancel;
    } else if ((key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter)) &&
               !ImGui::GetIO().WantTextInput && !ImGui::IsAnyItemFocused()) {
        action = TransformBarAction::Apply;
    }
    if (action) transform_bar_action(app, *action);
}

}  // namespace ivelorn
