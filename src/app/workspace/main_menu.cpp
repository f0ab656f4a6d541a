// The main menu: the file and canvas commands, the flip-book switch, the reference image, the
// drawing preferences, the colour scheme, the language and the version line, in a scrolling
// column of the menu sheet.
//
// One frame of the menu:
//   1. the rows are laid out from top to bottom; a command acts in the frame of its click;
//   2. a preference changes the Settings in memory (they reach settings.json with the program's
//      next save of the settings), the theme and language from the next frame;
//   3. at the end the sheet closes when a closing entry was clicked. "New canvas…" closes at
//      once and lays out nothing after it, since the drawing may be gone.
#include "app/workspace/main_menu.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "app/app.h"
#include "app/command_table.h"
#include "app/pending_work.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/panels.h"
#include "app/workspace/workspace.h"
#include "ui/i18n.h"
#include "ui/repaint.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr std::string_view PRODUCT_NAME = "Ivelorn";
constexpr std::string_view VERSION_TEXT = "1.1.0";

constexpr float COMBO_WIDTH = 150.0f;
constexpr float COMBO_ROW_HEIGHT = 22.0f;
const ImVec2 MENU_ITEM_SPACING(8.0f, 2.0f);
constexpr float PRESSURE_SLIDER_WIDTH = 120.0f;
// The slider runs over ln of the exponent, from ln 0.25 to ln 4.
constexpr float LN_4 = 1.3862944f;
constexpr float ROW_INSET = 8.0f;  // composite rows line up with the menu rows' text
constexpr float GAP = 8.0f;        // between the parts of a composite row

// The file commands, and the layer and canvas commands, in the menu's order.
constexpr CommandId FILE_COMMANDS[] = {
    CommandId::Open,
    CommandId::Save,
    CommandId::SaveAs,
    CommandId::Export,
};
constexpr CommandId CANVAS_COMMANDS[] = {
    CommandId::CropToSelection, CommandId::RotateClockwise, CommandId::RotateCounterClockwise,
    CommandId::FlipHorizontal,  CommandId::FlipVertical,    CommandId::Flatten,
};

// The check entries that invert one setting, with their hover texts.
struct SettingToggle {
    std::string_view label;
    bool Settings::*value;
    std::string_view hover;
};
constexpr SettingToggle DRAWING_TOGGLES[] = {
    {"QuickShape", &Settings::quickshape,
     "Hold the pen still at the end of a stroke to make a clean line, ellipse or shape."},
    {"Eyedropper reads the current layer", &Settings::pick_layer_only, ""},
};
constexpr SettingToggle INPUT_TOGGLES[] = {
    {"Fingers paint", &Settings::finger_paints,
     "Off: one finger moves the canvas, the pen paints."},
    {"Fill uses all layers", &Settings::fill_all_layers, ""},
};

// Text of a composite row, vertically centred in the row's height.
void row_text(std::string_view text, FontFamily family, float size, float height, Color32 colour) {
    const ImVec2 sz = text_size(family, size, text);
    const Interaction r = reserve("menu_row_text", ImVec2(sz.x, height), Sense::Hover);
    ImGui::GetWindowDrawList()->AddText(
        widget_font(family, size), size, ImVec2(r.min.x, (r.min.y + r.max.y - sz.y) / 2),
        straight_u32(colour), text.data(), text.data() + text.size());
}

// The label of a composite row with its controls (`controls` wide, with the gaps before them)
// beside it; when they would not fit beside the label, the label takes a line of its own and the
// controls go below it, inset alike.
void row_label(std::string_view text, float height, float controls, const ThemeColors& c) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ROW_INSET);
    const std::string_view label = tr(text);
    const float avail = ImGui::GetContentRegionAvail().x;
    const ImVec2 size = text_size(FontFamily::Proportional, 12, label);
    if (size.x <= avail - controls) {
        row_text(label, FontFamily::Proportional, 12, height, c.text_secondary);
        ImGui::SameLine(0.0f, GAP);
        return;
    }
    const std::string shown = fit_with_ellipsis(FontFamily::Proportional, 12, label, avail);
    row_text(shown, FontFamily::Proportional, 12, size.y, c.text_secondary);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ROW_INSET);
}

Interaction check_row(std::string_view label, bool checked, std::string_view hover,
                      const ThemeColors& c) {
    const Interaction r = menu_row(tr(label), std::nullopt, checked, true, c);
    if (!hover.empty()) hover_tooltip(r, tr(hover), std::nullopt, c);
    return r;
}

void toggle_rows(App& app, std::span<const SettingToggle> rows, const ThemeColors& c) {
    for (const SettingToggle& t : rows) {
        bool& value = app.settings.*t.value;
        if (check_row(t.label, value, t.hover, c).clicked) value = !value;
    }
}

// The width of a drop-down box: its longest choice with the arrow, at least COMBO_WIDTH, within
// the room of its row: beside the label where that leaves COMBO_WIDTH, else the row's whole width
// (the label then takes a line of its own).
float combo_width(std::string_view label, std::span<const std::string> choices) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float wanted = COMBO_WIDTH;
    for (const std::string& choice : choices) {
        wanted = std::max(wanted, text_size(FontFamily::Proportional, 13, choice).x +
                                      2.0f * style.FramePadding.x + ImGui::GetFrameHeight());
    }
    const float row = ImGui::GetContentRegionAvail().x - ROW_INSET;
    const float beside = row - text_size(FontFamily::Proportional, 12, tr(label)).x - GAP;
    return std::min(wanted, beside >= COMBO_WIDTH ? beside : row);
}

// A drop-down box `width` wide showing `shown`, cut with "…" where the box cannot hold it (the
// whole text is then the box's tooltip). Its list shows every choice at once, each 22 points
// high with its text centred.
bool begin_combo(const char* id, const std::string& shown, float width, const ThemeColors& c) {
    const float room = width - ImGui::GetFrameHeight() - 2.0f * ImGui::GetStyle().FramePadding.x;
    const std::string fitted = fit_with_ellipsis(FontFamily::Proportional, 13, shown, room);
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo(id, fitted.c_str(), ImGuiComboFlags_HeightLargest)) {
        if (fitted != shown) {
            Interaction box{ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetID(id)};
            box.hovered = ImGui::IsItemHovered();
            box.pressed = ImGui::IsItemActive();
            hover_tooltip(box, shown, std::nullopt, c);
        }
        return false;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
    return true;
}
bool combo_choice(const std::string& label, bool selected) {
    return ImGui::Selectable(label.c_str(), selected, 0, ImVec2(0.0f, COMBO_ROW_HEIGHT));
}
void end_combo() {
    ImGui::PopStyleVar();
    ImGui::EndCombo();
}

void symmetry_row(App& app, const ThemeColors& c) {
    std::array<std::string, SYMMETRY_CHOICES.size()> labels;
    for (size_t i = 0; i < labels.size(); ++i) labels[i] = symmetry_label(SYMMETRY_CHOICES[i]);
    const float width = combo_width("Symmetry", labels);
    row_label("Symmetry", ImGui::GetFrameHeight(), GAP + width, c);
    Symmetry& setting = app.settings.symmetry;
    if (!begin_combo("##symmetry", symmetry_label(setting), width, c)) return;
    for (size_t i = 0; i < SYMMETRY_CHOICES.size(); ++i) {
        const Symmetry choice = SYMMETRY_CHOICES[i];
        const bool selected = symmetry_matches(choice, setting);
        ImGui::PushID(int(i));
        if (combo_choice(labels[i], selected) && !selected) setting = choice;
        ImGui::PopID();
    }
    end_combo();
}

void pen_pressure_row(App& app, const ThemeColors& c) {
    constexpr float HEIGHT = 20.0f;  // the slider's
    float word_width = 0.0f;
    for (const std::string_view word : {"Soft", "Normal", "Firm"}) {
        word_width = std::max(word_width, text_size(FontFamily::Proportional, 11, tr(word)).x);
    }
    row_label("Pen pressure", HEIGHT, 2 * GAP + PRESSURE_SLIDER_WIDTH + word_width, c);
    float& curve = app.settings.pressure_curve;
    float v = std::log(pressure_exponent(curve));
    if (slider(v, -LN_4, LN_4, PRESSURE_SLIDER_WIDTH, c).changed) curve = std::exp(v);
    ImGui::SameLine(0.0f, GAP);
    row_text(pressure_word(curve), FontFamily::Proportional, 11, HEIGHT, c.text_tertiary);
}

// The curve t ↦ t^γ over a 40 % wash of the slider track.
void pressure_curve_preview(const App& app, const ThemeColors& c) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ROW_INSET);
    const float w = std::min(ImGui::GetContentRegionAvail().x, 240.0f);
    const Interaction r = reserve("pressure_curve", ImVec2(w, 46), Sense::Hover);
    const auto wash = [](uint8_t v) { return uint8_t(std::clamp(v * 0.4f + 0.5f, 0.0f, 255.0f)); };
    const Color32 t = c.slider_track;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(r.min, r.max, straight_u32({wash(t.r), wash(t.g), wash(t.b), wash(t.a)}),
                        6.0f);
    const float gamma = pressure_exponent(app.settings.pressure_curve);
    std::array<ImVec2, 33> points;
    for (size_t i = 0; i < points.size(); ++i) {
        const float s = float(i) / 32.0f;
        points[i] = ImVec2(r.min.x + 6 + (w - 12) * s, r.max.y - 5 - 36 * std::pow(s, gamma));
    }
    list->AddPolyline(points.data(), int(points.size()), straight_u32(c.accent), 0, 1.5f);
}

void language_row(App& app, const ThemeColors& c) {
    std::array<uint8_t, LANGUAGE_COUNT + 1> values{LANG_SYSTEM};
    std::array<std::string, LANGUAGE_COUNT + 1> names;
    for (int i = 0; i < LANGUAGE_COUNT; ++i) values[size_t(i) + 1] = uint8_t(i);
    for (size_t i = 0; i < values.size(); ++i) names[i] = language_menu_name(values[i]);
    const float width = combo_width("Language", names);
    row_label("Language", ImGui::GetFrameHeight(), GAP + width, c);
    uint8_t& lang = app.settings.lang;
    if (!begin_combo("##language", std::string(language_menu_name(lang)), width, c)) return;
    for (size_t i = 0; i < values.size(); ++i) {
        ImGui::PushID(values[i]);
        if (combo_choice(names[i], values[i] == lang)) lang = values[i];
        ImGui::PopID();
    }
    end_combo();
}

void version_line(const ThemeColors& c) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ROW_INSET);
    const std::string text = tr_fmt("{} · version {}", PRODUCT_NAME, VERSION_TEXT);
    row_text(text, FontFamily::Proportional, 11, text_size(FontFamily::Proportional, 11, text).y,
             c.text_tertiary);
}

// A command's row with its key label; true when it was clicked (and the command has run).
bool command_row(App& app, CommandId id, const ThemeColors& c) {
    const std::optional<std::string> keys = command_key_label(id);
    if (!menu_row(tr(command(id).label), keys, false, false, c).clicked) return false;
    run_command(app, id);
    return true;
}

// A check row that runs a command.
bool command_check_row(App& app, CommandId id, bool checked, std::string_view hover,
                       const ThemeColors& c) {
    if (!check_row(command(id).label, checked, hover, c).clicked) return false;
    run_command(app, id);
    return true;
}

// The rows; true when a closing entry was clicked.
bool main_menu(App& app, const ThemeColors& c) {
    if (command_row(app, CommandId::NewCanvas, c)) return false;
    bool close = false;
    for (const CommandId id : FILE_COMMANDS) close |= command_row(app, id, c);
    divider_row(ImGui::GetContentRegionAvail().x, c);

    const bool flipbook = app.drawing && app.drawing->document.anim;
    close |= command_check_row(app, CommandId::Flipbook, flipbook,
                               "Each layer above the background is one frame of an animation; "
                               "export it as a GIF.",
                               c);
    close |= command_row(app, CommandId::ReferenceImage, c);
    close |= command_row(app, CommandId::CanvasSize, c);
    for (const CommandId id : CANVAS_COMMANDS) close |= command_row(app, id, c);
    divider_row(ImGui::GetContentRegionAvail().x, c);

    symmetry_row(app, c);
    toggle_rows(app, DRAWING_TOGGLES, c);
    pen_pressure_row(app, c);
    pressure_curve_preview(app, c);
    divider_row(ImGui::GetContentRegionAvail().x, c);

    const bool transparent = app.drawing && !app.drawing->document.paper;
    command_check_row(app, CommandId::TransparentBackground, transparent, "", c);
    toggle_rows(app, INPUT_TOGGLES, c);
    const CommandId hide = CommandId::HideInterface;
    if (menu_row(tr(command(hide).label), command_key_label(hide), app.ui_hidden, true, c)
            .clicked) {
        run_command(app, hide);
    }
    divider_row(ImGui::GetContentRegionAvail().x, c);

    // Never System: the entry picks the scheme opposite to the one shown.
    const bool dark = !app.theme_colors->is_light;
    if (check_row("Dark", dark, "", c).clicked)
        app.settings.theme = dark ? Theme::Light : Theme::Dark;
    language_row(app, c);
    version_line(c);
    return close;
}

}  // namespace

std::string symmetry_label(Symmetry s) {
    switch (s.mode) {
        case SymmetryMode::Off:
            return std::string(tr("Off"));
        case SymmetryMode::Vertical:
            return std::string(tr("Vertical"));
        case SymmetryMode::Horizontal:
            return std::string(tr("Horizontal"));
        case SymmetryMode::Quadrant:
            return std::string(tr("Quadrant"));
        case SymmetryMode::Radial:
            return tr_fmt("Radial {}", unsigned(s.radial_count));
    }
    return std::string(tr("Off"));
}

bool symmetry_matches(Symmetry choice, Symmetry setting) {
    if (choice.mode != setting.mode) return false;
    return choice.mode != SymmetryMode::Radial || choice.radial_count == setting.radial_count;
}

std::string_view pressure_word(float pressure_curve) {
    const float gamma = pressure_exponent(pressure_curve);
    if (gamma < 0.85f) return tr("Soft");
    if (gamma > 1.18f) return tr("Firm");
    return tr("Normal");
}

// The column scrolls within the screen height less 80 points (at least 200); its height follows
// the content measured in the frame before.
void menu_sheet(App& app, platform::WindowShell&, float width) {
    const ThemeColors& c = *app.theme_colors;
    const float screen_h = ImGui::GetMainViewport()->Size.y;
    const float max_h = std::max(screen_h - 80.0f, 200.0f);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID height_id = ImGui::GetID("##menu-content-height");
    const float content_h = storage->GetFloat(height_id, max_h);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, MENU_ITEM_SPACING);
    if (ImGui::BeginChild("##menu-scroll", ImVec2(width - 16.0f, std::min(content_h, max_h)))) {
        const bool close = main_menu(app, c);
        // A few points below the last row for glyphs that hang lower than the Latin ones.
        ImGui::Dummy(ImVec2(0.0f, 2.0f));
        // A new height (rows of a new language) shows in the next frame, which must come by
        // itself.
        if (ImGui::GetCursorPosY() != content_h) ui_repaint_request().ask(0);
        storage->SetFloat(height_id, ImGui::GetCursorPosY());
        if (close) workspace(app).popup = Popup::None;
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace ivelorn
