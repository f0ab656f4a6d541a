// The colour sheet: the painting colour as a saturation/value square and a hue bar, a hex field,
// the recent colours and a fixed palette. It takes no undo step and adds nothing to the recent
// colours (the stroke that uses the colour does that). One frame:
//   1. the colour's hue, saturation and value (grey keeps the hue last chosen);
//   2. the square and the bar; operating either sets the colour and keeps its hue;
//   3. the hex row, whose text applies at every keystroke that forms a colour;
//   4. the swatches; a click sets the colour and leaves the kept hue alone.
#include <imgui.h>

#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "app/app.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/panels.h"
#include "ui/hex_colour.h"
#include "ui/hsv_colour.h"
#include "ui/i18n.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr std::array<Rgb, 16> PALETTE{{
    {0x18, 0x18, 0x1C},
    {0xFF, 0xFF, 0xFF},
    {0x80, 0x80, 0x84},
    {0xC4, 0xC4, 0xC8},
    {0xD6, 0x30, 0x31},
    {0xF0, 0x78, 0x28},
    {0xF6, 0xC8, 0x3C},
    {0x78, 0xB4, 0x46},
    {0x28, 0x96, 0x6E},
    {0x28, 0xA0, 0xC8},
    {0x32, 0x64, 0xD2},
    {0x6E, 0x46, 0xBE},
    {0xC8, 0x50, 0xA0},
    {0xF0, 0xAA, 0xB4},
    {0x8C, 0x5A, 0x3C},
    {0xF0, 0xDC, 0xBE},
}};

// A line of text at the layout cursor.
void label_text(std::string_view text, FontFamily family, float size, Color32 colour) {
    const Interaction r = reserve("label_text", text_size(family, size, text), Sense::Hover);
    ImGui::GetWindowDrawList()->AddText(widget_font(family, size), size, r.min,
                                        straight_u32(colour), text.data(),
                                        text.data() + text.size());
}

ImU32 opaque(Rgb c) {
    return IM_COL32(c.r, c.g, c.b, 255);
}

ImU32 pure_hue(float h) {
    return opaque(hsv_to_rgb({h, 1.0f, 1.0f}));
}

// The mouse position while the widget is held, when the toolkit knows it.
std::optional<ImVec2> held_pointer(const Interaction& r) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (!(r.pressed || r.clicked) || !ImGui::IsMousePosValid(&mouse)) return std::nullopt;
    return mouse;
}

// Returns whether the square was operated; `hsv` then holds the new saturation and value.
bool sv_square(Hsv& hsv, float width) {
    const Interaction r = reserve("sv_square", ImVec2(width, 170.0f), Sense::ClickAndDrag);
    const std::optional<ImVec2> p = held_pointer(r);
    if (p) hsv = sv_at(hsv.h, p->x, p->y, r.min.x, r.min.y, width, 170.0f);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 hue = pure_hue(hsv.h);
    list->AddRectFilledMultiColor(r.min, r.max, IM_COL32_WHITE, hue, hue, IM_COL32_WHITE);
    list->AddRectFilledMultiColor(r.min, r.max, IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0),
                                  IM_COL32_BLACK, IM_COL32_BLACK);
    const ImVec2 m(r.min.x + width * hsv.s, r.min.y + 170.0f * (1.0f - hsv.v));
    // At the square's edges the marker reaches into the sheet's margin.
    list->PushClipRectFullScreen();
    list->AddCircle(m, 7.0f, IM_COL32_WHITE, 24, 2.5f);
    list->AddCircle(m, 8.5f, IM_COL32(0, 0, 0, 90), 24, 1.0f);
    list->PopClipRect();
    return p.has_value();
}

bool hue_bar(Hsv& hsv, float width) {
    const Interaction r = reserve("hue_bar", ImVec2(width, 16.0f), Sense::ClickAndDrag);
    const std::optional<ImVec2> p = held_pointer(r);
    if (p) hsv.h = hue_at(p->x, r.min.x, width);
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (int k = 0; k < 12; ++k) {
        const float x0 = r.min.x + float(k) / 12.0f * width;
        const float x1 = r.min.x + float(k + 1) / 12.0f * width;
        const ImU32 a = pure_hue(float(k) / 12.0f), b = pure_hue(float(k + 1) / 12.0f);
        list->AddRectFilledMultiColor(ImVec2(x0, r.min.y), ImVec2(x1, r.max.y), a, b, b, a);
    }
    const float x = r.min.x + width * hsv.h;
    const float cy = (r.min.y + r.max.y) / 2.0f;
    list->PushClipRectFullScreen();
    list->AddRect(ImVec2(x - 3, cy - 10), ImVec2(x + 3, cy + 10), IM_COL32_WHITE, 3.0f, 0, 2.0f);
    list->PopClipRect();
    return p.has_value();
}

void hex_row(App& app, PanelState& ps) {
    const ThemeColors& c = *app.theme_colors;
    Rgb& colour = app.settings.color;
    const Interaction swatch = reserve("swatch", ImVec2(32.0f, 24.0f), Sense::Hover);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(swatch.min, swatch.max, opaque(colour), 6.0f);
    list->AddRect(swatch.min, swatch.max, straight_u32(c.border), 6.0f, 0, 0.5f);
    ImGui::SameLine();
    std::string text = ps.hex_edit_text.value_or(hex_colour_text(colour));
    const TextFieldResult field = text_field("hex", text, 90.0f, FontFamily::Monospace, 12.0f,
                                             TextFieldFlags::SelectAllOnFocus);
    if (field.focused) {
        ps.hex_edit_text = text;
        if (const std::optional<Rgb> parsed = parse_hex_colour(text)) colour = *parsed;
    } else {
        ps.hex_edit_text.reset();
    }
    ImGui::SameLine();
    const float h = text_size(FontFamily::Proportional, 11.0f, "HEX").y;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (24.0f - h) / 2.0f);
    label_text("HEX", FontFamily::Proportional, 11.0f, c.text_tertiary);
}

// A titled wrap of round swatches; the colour clicked, if any.
std::optional<Rgb> swatches(std::string_view title, std::span<const Rgb> colours, float width,
                            const ThemeColors& c) {
    if (colours.empty()) return std::nullopt;
    label_text(title, FontFamily::Proportional, 11.0f, c.text_secondary);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
    ImGui::PushID(title.data(), title.data() + title.size());
    const size_t per_row = std::max<size_t>(1, size_t((width + 6.0f) / 30.0f));
    std::optional<Rgb> clicked;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (i % per_row != 0) ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        const Interaction r = reserve("swatch", ImVec2(24.0f, 24.0f), Sense::Click);
        ImGui::PopID();
        const ImVec2 centre((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddCircleFilled(centre, 11.0f, opaque(colours[i]), 24);
        list->AddCircle(centre, 11.0f, straight_u32(c.border), 24, 0.5f);
        if (r.clicked) clicked = colours[i];
    }
    ImGui::PopID();
    ImGui::PopStyleVar();
    return clicked;
}

}  // namespace

void colour_panel(App& app, platform::WindowShell&, float width) {
    const ThemeColors& c = *app.theme_colors;
    PanelState& ps = begin_panel(app);
    const float content = width - 16.0f;
    panel_heading(tr("Colour"), c);
    ImGui::Dummy(ImVec2(content, 4.0f));

    Hsv hsv = rgb_to_hsv(app.settings.color, ps.picker_hue);
    const bool square = sv_square(hsv, content);
    ImGui::Dummy(ImVec2(content, 6.0f));
    const bool bar = hue_bar(hsv, content);
    if (square || bar) {
        app.settings.color = hsv_to_rgb(hsv);
        ps.picker_hue = hsv.h;
    }
    ImGui::Dummy(ImVec2(content, 8.0f));
    hex_row(app, ps);
    ImGui::Dummy(ImVec2(content, 6.0f));

    const std::optional<Rgb> recent =
        swatches(tr("Recent"), app.settings.recent_colors, content, c);
    const std::optional<Rgb> fixed = swatches(tr("Palette"), PALETTE, content, c);
    if (const std::optional<Rgb> picked = fixed ? fixed : recent) app.settings.color = *picked;
}

}  // namespace ivelorn
