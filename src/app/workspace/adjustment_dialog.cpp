// The adjustment dialog at the bottom of the screen: the filter's values, Reset, Cancel, Apply.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "app/app.h"
#include "app/frame_steps.h"
#include "app/workspace/adjustments.h"
#include "ui/escape_key.h"
#include "ui/floating_layers.h"
#include "ui/fonts.h"
#include "ui/i18n.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

using P = FilterParams;

// clang-format off
constexpr AdjustParam GAUSSIAN_ROWS[] = {
    {"Radius", &P::p0, 0, 120, 1, 0, false, " px"}};
// The two numbers after the parameter are the slider's range in stored units; the next is the
// factor that turns a stored value into the shown one, followed by the number of decimals.
constexpr AdjustParam MOTION_ROWS[] = {
    {"Distance", &P::p0, 0, 200, 1, 0, false, " px"},
    {"Angle", &P::p1, -180, 180, 1, 0, false, "°"}};
// The amount is stored as 0 to 3 and reads as 0% to 300%. The radius starts at 0.5, so a zero
// would lie below its slider; the neutral parameters therefore keep it at 2.
constexpr AdjustParam SHARPEN_ROWS[] = {
    {"Amount", &P::p0, 0, 3, 100, 0, false, "%"},
    {"Radius", &P::p1, 0.5f, 10, 1, 1, false, " px"}};
constexpr AdjustParam NOISE_ROWS[] = {
    {"Amount", &P::p0, 0, 1, 100, 0, false, "%"}};
// These values run both ways from zero, so they are shown with a sign: a stored 0.25 reads "+25%".
constexpr AdjustParam HSB_ROWS[] = {
    {"Hue", &P::p0, -180, 180, 1, 0, true, "°"},
    {"Saturation", &P::p1, -1, 1, 100, 0, true, "%"},
    {"Brightness", &P::p2, -1, 1, 100, 0, true, "%"},
    {"Contrast", &P::p3, -1, 1, 100, 0, true, "%"},
    {"Warmth", &P::p4, -1, 1, 100, 0, true, "%"}};
// clang-format on

enum class DialogAction : uint8_t { None, Reset, Cancel, Apply };

// The label of the kind's switch, if it has one.
const char* flag_label(FilterKind kind) {
    // A kind without a label here gets no switch, and its flag then passes through the dialog
    // unchanged.
    if (kind == FilterKind::Noise) return "Monochrome";
    if (kind == FilterKind::HueSaturationBrightness) return "Invert";
    return nullptr;
}

// Text in `family` at `size`, vertically centred in a cell `height` points high.
void text_cell(std::string_view text, FontFamily family, float size, float height, Color32 colour) {
    const ImVec2 sz = text_size(family, size, text);
    // The cell is never lower than its text, so a height of 0 means the text's own height. Text 14
    // points high in a 20-point cell starts 3 points down.
    const Interaction r = reserve("text", ImVec2(sz.x, std::max(sz.y, height)), Sense::Hover);
    const ImVec2 at(r.min.x, (r.min.y + r.max.y - sz.y) / 2.0f);
    ImGui::GetWindowDrawList()->AddText(widget_font(family, size), size, at, straight_u32(colour),
                                        text.data(), text.data() + text.size());
}

// Keyboard focus on a widget keeps Enter for that widget.
bool widget_has_keyboard_focus() {
    return ImGui::GetIO().WantTextInput || ImGui::IsAnyItemFocused();
}

// The dialog's rows and buttons; `dragging` tells whether a slider is held.
DialogAction dialog_body(FilterParams& edited, const FilterParams& shown, bool& dragging,
                         const ThemeColors& c) {
    text_cell(tr(filter_name(edited.kind)), FontFamily::SansSemibold, 13.0f, 0.0f, c.text_primary);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    for (const AdjustParam& row : adjust_params(edited.kind)) {
        ImGui::PushID(row.label);
        // The slider writes into `edited`, while the text is made from `shown`, the values from
        // before this frame's input, so the number follows the slider one frame later.
        if (adjust_param_row(c, tr(row.label), edited.*row.value, row.min, row.max,
                             adjust_value_text(row, shown.*row.value))) {
            dragging = true;
        }
        ImGui::PopID();
    }
    if (const char* flag = flag_label(edited.kind)) {
        ImGui::Dummy(ImVec2(114.0f, 20.0f));
        ImGui::SameLine(0.0f, 0.0f);
        toggle_switch(edited.flag, c);
        ImGui::SameLine();
        // Centred on the switch, as the value texts are on their sliders.
        text_cell(tr(flag), FontFamily::Proportional, 12.0f, 20.0f, c.text_secondary);
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    DialogAction action = DialogAction::None;
    if (text_button(tr("Reset"), std::nullopt, true, false, c).clicked)
        action = DialogAction::Reset;
    // Cancel and Apply at the right end of the row.
    const std::string_view cancel = tr("Cancel"), apply = tr("Apply");
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Measured with the same labels and key hint as the buttons drawn below, or the row would miss
    // the right edge. With the edge at 400 and a total of 150, Cancel starts at 250.
    const float widths =
        text_button_width(cancel, std::nullopt) + text_button_width(apply, "↩") + spacing;
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine(std::max(right - widths, ImGui::GetCursorPosX()));
    if (text_button(cancel, std::nullopt, true, false, c).clicked) action = DialogAction::Cancel;
    ImGui::SameLine();
    if (text_button(apply, "↩", true, true, c).clicked) action = DialogAction::Apply;
    return action;
}

}  // namespace

// The spans point at constants that last as long as the program, so callers may keep them. A kind
// outside the switch gives no rows.
std::span<const AdjustParam> adjust_params(FilterKind kind) {
    switch (kind) {
        case FilterKind::GaussianBlur:
            return GAUSSIAN_ROWS;
        case FilterKind::MotionBlur:
            return MOTION_ROWS;
        case FilterKind::Sharpen:
            return SHARPEN_ROWS;
        case FilterKind::Noise:
            return NOISE_ROWS;
        case FilterKind::HueSaturationBrightness:
            return HSB_ROWS;
    }
    return {};
}

std::string adjust_value_text(const AdjustParam& row, float value) {
    const double scale = std::pow(10.0, row.decimals);
    // Scales to the shown unit, then rounds halves away from zero at the last decimal: 0.125 with
    // factor 100 and no decimals gives 13, and 2.34 with one decimal gives 2.3.
    double shown = std::round(double(value) * row.shown_factor * scale) / scale;
    // A stored -0.004 shown as a percentage rounds to negative zero, which compares equal to 0.0
    // and is replaced, so it reads "+0%".
    if (shown == 0.0) shown = 0.0;  // no "-0"
    const std::string number = row.sign ? fmt::format("{:+.{}f}", shown, row.decimals)
                                        : fmt::format("{:.{}f}", shown, row.decimals);
    return number + row.unit;
}

bool adjust_param_row(const ThemeColors& c, std::string_view label, float& value, float min,
                      float max, std::string_view value_text) {
    field_label(label, 110.0f, c);
    ImGui::SameLine();
    // Reports that the slider is held, not that its value changed: a pointer resting on it still
    // counts as dragging.
    const bool held = slider(value, min, max, 220.0f, c).pressed;
    ImGui::SameLine();
    text_cell(value_text, FontFamily::Proportional, 11.0f, 20.0f, c.text_tertiary);
    return held;
}

void adjustment_dialog(App& app, platform::WindowShell&) {
    if (!app.drawing || !app.drawing->adjustment) return;
    AdjustmentPreview& a = *app.drawing->adjustment;
    const ThemeColors& c = *app.theme_colors;
    FilterParams edited = a.params;
    DialogAction action = DialogAction::None;
    bool dragging = false;
    if (begin_bottom_bar("##adjustment-dialog", c, 22.0f, ImVec2(14.0f, 10.0f),
                         ImGuiWindowFlags_NoFocusOnAppearing)) {
        keep_on_layer(UiLayer::Foreground);
        action = dialog_body(edited, a.params, dragging, c);
    }
    // Runs whether or not the bar was begun with visible contents, so it stays outside the
    // condition.
    end_bottom_bar();

    // The keys are looked at after the buttons and override a click of the same frame; Escape also
    // wins over Enter.
    if (escape_pressed()) {
        // Without key repeat, so holding Enter applies only on its first press.
        action = DialogAction::Cancel;
    } else if ((ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)) &&
               !widget_has_keyboard_focus()) {
        action = DialogAction::Apply;
    }
    if (action == DialogAction::Reset) {
        a.params = filter_neutral_params(a.params.kind);  // this frame's edits are dropped
        return;
    }
    // Stored before the adjustment ends, because end_adjustment takes the parameters from the
    // drawing, and Apply must include this frame's edits.
    a.params = edited;
    // While this is set, the preview may settle for a coarse picture; once the slider is released,
    // the next preview step asks for the exact one.
    a.dragging = dragging;
    // Ending destroys the preview that `a` refers to, so nothing may use `a` after this. Only one
    // of the two calls can run, since `action` holds a single value.
    if (action == DialogAction::Apply) end_adjustment(app, true);
    if (action == DialogAction::Cancel) end_adjustment(app, false);
}

}  // namespace ivelorn
