// The adjustments sheet: the five filters, "Invert colours" at once, and the two ways into the
// Blur & liquify tool.
#include <imgui.h>

#include "app/app.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/workspace.h"
#include "ui/i18n.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr FilterKind FILTER_ROWS[] = {FilterKind::GaussianBlur, FilterKind::MotionBlur,
                                      FilterKind::Sharpen, FilterKind::Noise,
                                      FilterKind::HueSaturationBrightness};

// The ID comes from the untranslated label, so a row keeps its identity whatever text tr returns.
// Both ends are passed because a string_view need not end in a zero byte.
bool row(std::string_view label, const ThemeColors& c) {
    ImGui::PushID(label.data(), label.data() + label.size());
    const bool clicked = menu_row(tr(label), std::nullopt, false, false, c).clicked;
    ImGui::PopID();
    return clicked;
}

// Both brush rows lead to the same tool and differ only in the mode stored in the settings.
void choose_retouch(App& app, RetouchMode mode) {
    app.settings.retouch = mode;
    set_tool(app, Tool::Retouch);
    workspace(app).popup = Popup::None;
}

}  // namespace

void adjustments_panel(App& app, platform::WindowShell& shell, float width) {
    const ThemeColors& c = *app.theme_colors;
    for (const FilterKind kind : FILTER_ROWS) {
        // The popup is not closed here, unlike in the other rows; begin_adjustment may still
        // refuse the layer.
        if (row(filter_name(kind), c))
            begin_adjustment(app, filter_start_params(kind), shell.time());
    }
    if (row("Invert colours", c)) {
        // The flag asks for the inversion; the other values keep their FilterParams defaults, and
        // no dialog opens.
        apply_filter_with_undo(app, {.kind = FilterKind::HueSaturationBrightness, .flag = true},
                               shell.time());
        workspace(app).popup = Popup::None;
    }
    divider_row(width - 16.0f, c);
    if (row("Blur brush", c)) choose_retouch(app, RetouchMode::Blur);
    if (row("Liquify", c)) choose_retouch(app, RetouchMode::Push);
}

}  // namespace ivelorn
