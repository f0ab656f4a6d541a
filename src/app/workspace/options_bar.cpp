// The options bar: the choices of the fill, select and Blur & liquify tools in one row at the
// bottom centre of the window.
//
// One frame of the bar:
//   1. the floating frame is placed with its bottom centre 18 points above the window's;
//   2. the active tool's controls are laid out left to right, each centred on the row, on more
//      rows when one would be wider than the window; they store their choices in the settings
//      (select_combine in the App) at once;
//   3. a selection button only fills the frame's command slot, which runs after the bar.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/command_table.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/tool_facts.h"
#include "app/workspace/workspace.h"
#include "ui/floating_layers.h"
#include "ui/flow_row.h"
#include "ui/i18n.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float ROW_HEIGHT = 28.0f;  // the tallest control's, a text button
constexpr float GAP = 8.0f;
constexpr float ROW_GAP = 6.0f;
constexpr float PADDING_X = 12.0f;     // the bar's inner margin left and right
constexpr float SCREEN_MARGIN = 8.0f;  // kept free at either side of the window
constexpr float SWITCH_WIDTH = 34.0f;

// The selection command a button of this frame asked for; it runs after the bar.
struct PendingSelectionCommand {
    CommandId command;
};

// The selection buttons, their labels, amounts and greying from the command table.
constexpr CommandId SELECTION_BUTTONS[] = {
    CommandId::SelectAll,       CommandId::InvertSelection,  CommandId::GrowSelection,
    CommandId::ShrinkSelection, CommandId::FeatherSelection, CommandId::Deselect,
};

// The controls flow left to right on 28-point rows, a new row when the next would make the bar
// wider than the window allows.
FlowRow controls_row() {
    const float screen = ImGui::GetMainViewport()->Size.x;
    return FlowRow(ROW_HEIGHT, GAP, screen - 2.0f * (SCREEN_MARGIN + PADDING_X), ROW_GAP);
}

// A segmented control over translated labels; the clicked index, if any. A control wider than a
// row shrinks to it: its labels are cut with "…" to the narrower segments and show in full in
// their segments' tooltips.
template <size_t N>
std::optional<size_t> segments(FlowRow& row, const std::array<std::string_view, N>& labels,
                               size_t selected, const ThemeColors& c) {
    std::array<std::string_view, N> full, shown;
    std::array<std::string, N> cut;
    for (size_t i = 0; i < N; ++i) shown[i] = full[i] = tr(labels[i]);
    const float room = (row.limit() - 4.0f) / float(N);
    if (segment_width(full) > room) {
        for (size_t i = 0; i < N; ++i) {
            // The selected label is drawn in the medium weight, a little wider.
            cut[i] = fit_with_ellipsis(FontFamily::SansMedium, 12, full[i], room - 20.0f);
            shown[i] = cut[i];
        }
    }
    const float w = segment_width(shown);
    row.next(float(N) * w + 4.0f, 26.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::optional<size_t> picked = segmented_control(shown, selected, c);
    for (size_t i = 0; i < N; ++i) {
        if (shown[i] == full[i]) continue;
        Interaction tip{ImVec2(at.x + 2.0f + float(i) * w, at.y + 2.0f),
                        ImVec2(at.x + 2.0f + float(i + 1) * w, at.y + 24.0f),
                        ImHashData(&i, sizeof i, ImGui::GetID("segment_tooltip"))};
        tip.hovered = ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(tip.min, tip.max);
        hover_tooltip(tip, full[i], std::nullopt, c);
    }
    return picked;
}

// A rule before a group of controls `group_width` wide (their gaps included): only between
// groups on one row; a group that does not fit after it starts a new row, without the rule.
void vertical_rule(FlowRow& row, float group_width, const ThemeColors& c) {
    if (!row.fits(1.0f + GAP + group_width)) {
        row.wrap();
        return;
    }
    row.next(1.0f, 20.0f);
    const Interaction r = reserve("options_rule", ImVec2(1, 20), Sense::Hover);
    ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, straight_u32(c.border));
}

void tolerance_slider(FlowRow& row, std::string_view label, uint8_t& value, const ThemeColors& c) {
    uint32_t v = value;
    row.next(int_slider_width(tr(label), v), 20.0f);
    int_slider(tr(label), v, 255, c);
    value = uint8_t(v);
}

std::optional<PendingSelectionCommand> retouch_options(App& app, FlowRow& row,
                                                       const ThemeColors& c) {
    constexpr std::array<std::string_view, 6> MODES = {"Blur",       "Push",  "Twirl right",
                                                       "Twirl left", "Pinch", "Expand"};
    RetouchMode& mode = app.settings.retouch;
    if (const auto picked = segments(row, MODES, size_t(mode), c)) mode = RetouchMode(*picked);
    return std::nullopt;
}

std::optional<PendingSelectionCommand> fill_options(App& app, FlowRow& row, const ThemeColors& c) {
    constexpr std::array<std::string_view, 4> MODES = {"Bucket", "Linear gradient",
                                                       "Radial gradient", "Lasso fill"};
    Settings& s = app.settings;
    if (const auto picked = segments(row, MODES, size_t(s.fill_mode), c)) {
        s.fill_mode = FillMode(*picked);
    }
    if (s.fill_mode != FillMode::Bucket) return std::nullopt;
    const float tolerance = int_slider_width(tr("Tolerance"), s.fill_tolerance);
    const float gaps = int_slider_width(tr("Close gaps"), s.fill_gap);
    const std::string_view label = tr("All layers");
    const ImVec2 label_size = text_size(FontFamily::Proportional, 12, label);
    const float layers = SWITCH_WIDTH + GAP + label_size.x;
    vertical_rule(row, tolerance + GAP + gaps + GAP + layers, c);
    tolerance_slider(row, "Tolerance", s.fill_tolerance, c);
    row.next(gaps, 20.0f);
    int_slider(tr("Close gaps"), s.fill_gap, 20, c);
    // The switch and its label stay together.
    if (!row.fits(layers)) row.wrap();
    row.next(SWITCH_WIDTH, 20.0f);
    toggle_switch(s.fill_all_layers, c);
    row.next(label_size.x, label_size.y);
    small_label(label, c.text_secondary);
    return std::nullopt;
}

std::optional<PendingSelectionCommand> select_options(App& app, FlowRow& row,
                                                      const ThemeColors& c) {
    constexpr std::array<std::string_view, 4> SHAPES = {"Rectangle", "Ellipse", "Lasso",
                                                        "Magic wand"};
    constexpr std::array<std::string_view, 3> COMBINE = {"New", "Add", "Subtract"};
    Settings& s = app.settings;
    if (const auto picked = segments(row, SHAPES, size_t(s.select_shape), c)) {
        s.select_shape = SelectShape(*picked);
    }
    if (const auto picked = segments(row, COMBINE, size_t(workspace(app).select_combine), c)) {
        workspace(app).select_combine = SelectCombine(*picked);
    }
    if (s.select_shape == SelectShape::MagicWand) {
        tolerance_slider(row, "Tolerance", s.wand_tolerance, c);
    }
    float buttons = -GAP;
    for (const CommandId id : SELECTION_BUTTONS) {
        buttons += GAP + text_button_width(tr(command(id).label), std::nullopt);
    }
    vertical_rule(row, buttons, c);
    std::optional<PendingSelectionCommand> pending;
    for (const CommandId id : SELECTION_BUTTONS) {
        const std::string_view label = tr(command(id).label);
        row.next(text_button_width(label, std::nullopt), ROW_HEIGHT);
        if (text_button(label, std::nullopt, command_enabled(app, id), false, c).clicked) {
            pending = PendingSelectionCommand{id};
        }
    }
    return pending;
}

// The active tool's controls along the bar's row; the selection command a button asked for.
std::optional<PendingSelectionCommand> options_body(App& app, FlowRow& row, const ThemeColors& c) {
    switch (active_tool_facts(app).options_body) {
        case OptionsBody::Fill:
            return fill_options(app, row, c);
        case OptionsBody::Select:
            return select_options(app, row, c);
        case OptionsBody::Retouch:
            return retouch_options(app, row, c);
        case OptionsBody::None:
            break;
    }
    return std::nullopt;
}

}  // namespace

void options_bar(App& app, platform::WindowShell& shell) {
    if (!app.drawing) return;  // a menu command of this frame may have closed it
    const ThemeColors& c = *app.theme_colors;
    std::optional<PendingSelectionCommand> pending;
    if (begin_bottom_bar("##options-bar", c, 18.0f, ImVec2(PADDING_X, 8.0f))) {
        keep_on_layer(UiLayer::Middle);
        FlowRow row = controls_row();
        pending = options_body(app, row, c);
    }
    end_bottom_bar();
    if (pending) run_command(app, pending->command, shell.time());
}

}  // namespace ivelorn
