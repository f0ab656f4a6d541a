// The options bar: the choices of the fill, select and Blur & liquify tools in one row at the
// bottom centre of the window.
//
// One frame of the bar:
//   1. the floating frame is placed with its bottom centre 18 points above the window's;
//   2. the active tool's controls are laid out left to right, each centred on the row; they
//      store their choices in the settings (select_combine in the App) at once;
//   3. a selection button only fills the frame's command slot, which runs after the bar.
#include <imgui.h>

#include <array>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/workspace/panels.h"
#include "app/workspace/selection_commands.h"
#include "ui/floating_layers.h"
#include "ui/i18n.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float ROW_HEIGHT = 28.0f;  // the tallest control's, a text button
constexpr float GAP = 8.0f;

// The selection command a button of this frame asked for.
struct PendingSelectionCommand {
    SelectionCommand code;
    int32_t amount = 0;
};

// The selection buttons: label, command, amount, and whether they need a selection.
struct SelectionButton {
    std::string_view label;
    SelectionCommand code;
    int32_t amount;
    bool needs_selection;
};
constexpr SelectionButton SELECTION_BUTTONS[] = {
    {"All", SelectionCommand::SelectAll, 0, false},
    {"Invert", SelectionCommand::Invert, 0, false},
    {"Grow", SelectionCommand::GrowShrink, 4, true},
    {"Shrink", SelectionCommand::GrowShrink, -4, true},
    {"Feather", SelectionCommand::Feather, 6, true},
    {"Deselect", SelectionCommand::Deselect, 0, true},
};

// Places the next control of the row so that a control `height` high is centred on it, `GAP`
// after the one before (the first starts the row).
struct Row {
    float top = 0.0f;
    bool first = true;
    void next(float height) {
        if (!first) ImGui::SameLine(0.0f, GAP);
        first = false;
        ImGui::SetCursorPosY(top + (ROW_HEIGHT - height) / 2.0f);
    }
};

// A segmented control over translated labels; the clicked index, if any.
template <size_t N>
std::optional<size_t> segments(Row& row, const std::array<std::string_view, N>& labels,
                               size_t selected, const ThemeColors& c) {
    std::array<std::string_view, N> shown;
    for (size_t i = 0; i < N; ++i) shown[i] = tr(labels[i]);
    row.next(26.0f);
    return segmented_control(shown, selected, c);
}

void vertical_rule(Row& row, const ThemeColors& c) {
    row.next(20.0f);
    const Interaction r = reserve("options_rule", ImVec2(1, 20), Sense::Hover);
    ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, straight_u32(c.border));
}

void tolerance_slider(Row& row, std::string_view label, uint8_t& value, const ThemeColors& c) {
    uint32_t v = value;
    row.next(20.0f);
    int_slider(tr(label), v, 255, c);
    value = uint8_t(v);
}

void retouch_options(App& app, Row& row, const ThemeColors& c) {
    constexpr std::array<std::string_view, 6> MODES = {"Blur",       "Push",  "Twirl right",
                                                       "Twirl left", "Pinch", "Expand"};
    RetouchMode& mode = app.settings.retouch;
    if (const auto picked = segments(row, MODES, size_t(mode), c)) mode = RetouchMode(*picked);
}

void fill_options(App& app, Row& row, const ThemeColors& c) {
    constexpr std::array<std::string_view, 4> MODES = {"Bucket", "Linear gradient",
                                                       "Radial gradient", "Lasso fill"};
    Settings& s = app.settings;
    if (const auto picked = segments(row, MODES, size_t(s.fill_mode), c)) {
        s.fill_mode = FillMode(*picked);
    }
    if (s.fill_mode != FillMode::Bucket) return;
    vertical_rule(row, c);
    tolerance_slider(row, "Tolerance", s.fill_tolerance, c);
    row.next(20.0f);
    int_slider(tr("Close gaps"), s.fill_gap, 20, c);
    row.next(20.0f);
    toggle_switch(s.fill_all_layers, c);
    const std::string_view label = tr("All layers");
    row.next(text_size(FontFamily::Proportional, 12, label).y);
    small_label(label, c.text_secondary);
}

std::optional<PendingSelectionCommand> select_options(App& app, Row& row, const ThemeColors& c) {
    constexpr std::array<std::string_view, 4> SHAPES = {"Rectangle", "Ellipse", "Lasso",
                                                        "Magic wand"};
    constexpr std::array<std::string_view, 3> COMBINE = {"New", "Add", "Subtract"};
    Settings& s = app.settings;
    if (const auto picked = segments(row, SHAPES, size_t(s.select_shape), c)) {
        s.select_shape = SelectShape(*picked);
    }
    if (const auto picked = segments(row, COMBINE, size_t(app.select_combine), c)) {
        app.select_combine = SelectCombine(*picked);
    }
    if (s.select_shape == SelectShape::MagicWand) {
        tolerance_slider(row, "Tolerance", s.wand_tolerance, c);
    }
    vertical_rule(row, c);
    const bool has_selection = app.drawing->document.selection.has_value();
    std::optional<PendingSelectionCommand> pending;
    for (const SelectionButton& b : SELECTION_BUTTONS) {
        row.next(ROW_HEIGHT);
        const bool enabled = !b.needs_selection || has_selection;
        if (text_button(tr(b.label), std::nullopt, enabled, false, c).clicked) {
            pending = PendingSelectionCommand{b.code, b.amount};
        }
    }
    return pending;
}

// The active tool's controls; the selection command a button asked for.
std::optional<PendingSelectionCommand> tool_options(App& app, const ThemeColors& c) {
    Row row{ImGui::GetCursorPosY()};
    switch (app.tool) {
        case Tool::Retouch:
            retouch_options(app, row, c);
            break;
        case Tool::Fill:
            fill_options(app, row, c);
            break;
        case Tool::Select:
            return select_options(app, row, c);
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

void options_bar(App& app, platform::WindowShell& shell) {
    if (!app.drawing) return;  // a menu command of this frame may have closed it
    const ThemeColors& c = *app.theme_colors;
    std::optional<PendingSelectionCommand> pending;
    if (begin_bottom_bar("##options-bar", c, 18.0f, ImVec2(12.0f, 8.0f))) {
        keep_on_layer(UiLayer::Middle);
        pending = tool_options(app, c);
    }
    end_bottom_bar();
    if (pending) {
        selection_command(app, static_cast<uint32_t>(pending->code), pending->amount, shell.time());
    }
}

}  // namespace ivelorn
