// The transform bar at the bottom centre while a free transform is pending: flips, reset, cancel
// and apply, with Escape and Enter. The action is carried out right after the bar.
#include <imgui.h>

#include <optional>

#include "app/app.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/transform.h"
#include "ui/escape_key.h"
#include "ui/floating_layers.h"
#include "ui/flow_row.h"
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

constexpr float ROW_HEIGHT = 28.0f;
constexpr float GAP = 8.0f;         // the toolkit's item spacing
constexpr float PADDING_X = 10.0f;  // the bar's inner margin left and right
constexpr float SCREEN_MARGIN = 8.0f;

// The buttons in one row, vertically centred on the 28-point buttons, on two when the window is
// too narrow (Cancel and Apply stay together, after a rule when they share the row); the clicked
// one's action.
std::optional<TransformBarAction> bar_buttons(const ThemeColors& c) {
    const float screen = ImGui::GetMainViewport()->Size.x;
    FlowRow row(ROW_HEIGHT, GAP, screen - 2.0f * (SCREEN_MARGIN + PADDING_X), 6.0f);
    std::optional<TransformBarAction> action;
    for (const BarButton& b : LEFT_BUTTONS) {
        row.next(text_button_width(tr(b.label), std::nullopt), ROW_HEIGHT);
        if (text_button(tr(b.label), std::nullopt, true, false, c).clicked) action = b.action;
    }
    const float cancel = text_button_width(tr("Cancel"), std::nullopt);
    const float apply = text_button_width(tr("Apply"), "↩");
    if (row.fits(1.0f + GAP + cancel + GAP + apply)) {
        row.next(1.0f, 20.0f);
        const Interaction r = reserve("rule", ImVec2(1.0f, 20.0f), Sense::Hover);
        ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, straight_u32(c.border));
    } else {
        row.wrap();
    }
    row.next(cancel, ROW_HEIGHT);
    if (text_button(tr("Cancel"), std::nullopt, true, false, c).clicked) {
        action = TransformBarAction::Cancel;
    }
    row.next(apply, ROW_HEIGHT);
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
    if (begin_bottom_bar("##transform-bar", c, 22.0f, ImVec2(PADDING_X, 8.0f),
                         ImGuiWindowFlags_NoFocusOnAppearing)) {
        keep_on_layer(UiLayer::Foreground);
        action = bar_buttons(c);
    }
    end_bottom_bar();

    // Escape wins over a click of the same frame; Enter belongs to a focused widget when one is.
    if (escape_pressed()) {
        action = TransformBarAction::Cancel;
    } else if ((key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter)) &&
               !ImGui::GetIO().WantTextInput && !ImGui::IsAnyItemFocused()) {
        action = TransformBarAction::Apply;
    }
    if (action) transform_bar_action(app, *action);
}

}  // namespace ivelorn
