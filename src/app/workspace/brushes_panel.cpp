// The brushes sheet: the presets with a sample stroke each, the picked preset's sliders, and the
// preset buttons. The picked preset is the brush tool's, or the eraser's while the eraser is
// active. One frame:
//   1. the heading; the preset rows in a scroll area (a click picks the row);
//   2. a divider; the sliders and the Build up switch of the picked preset;
//   3. Reset brush (built-in presets), Duplicate, Delete (two presets or more);
//   4. the Name field, for the user's own presets only;
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/workspace/brush_presets.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/active_tool.h"
#include "ui/brush_preview.h"
#include "ui/gl_textures.h"
#include "ui/i18n.h"
#include "ui/text_field.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float ROW_HEIGHT = 52.0f;
constexpr float PREVIEW_LEFT = 110.0f;  // where a row's stroke preview starts

// Presets of the same content share one preview; a new theme paints them all anew.
uint64_t preview_texture(PanelState& ps, const Brush& preset, Color32 text) {
    const std::string key = brush_preview_key(preset, text);
    if (const auto* e = ps.previews.find(key)) return e->texture;
    const std::vector<uint8_t> pixels = render_brush_preview(preset, text);
    return ps.previews.put(key, true, "brush-preview", PREVIEW_WIDTH, PREVIEW_HEIGHT, pixels.data())
        .texture;
}

// The preset rows; the index clicked, if any.
std::optional<size_t> preset_rows(App& app, PanelState& ps, float width, size_t target) {
    const ThemeColors& c = *app.theme_colors;
    const auto& list = app.settings.brushes;
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float full = float(list.size()) * (ROW_HEIGHT + spacing) - spacing;
    std::optional<size_t> picked;
    ImGui::BeginChild("brush-rows", ImVec2(width, std::min(full, 300.0f)), false);
    for (size_t i = 0; i < list.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const Interaction r = reserve("preset_row", ImVec2(width, ROW_HEIGHT), Sense::Click);
        ImGui::PopID();
        if (r.clicked) picked = i;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (i == target) {
            draw->AddRectFilled(r.min, r.max, straight_u32(c.accent_wash), 8.0f);
        } else if (r.hovered) {
            draw->AddRectFilled(r.min, r.max, straight_u32(c.row_hover_wash), 8.0f);
        }
        // The name keeps to its place left of the preview, on a second line where it is longer
        // and cut with "…" (the whole name in the row's tooltip) where two lines are too few.
        const std::string_view full = brush_preset_label(list[i].name);
        const std::vector<std::string> lines =
            fit_in_lines(FontFamily::SansMedium, 12.5f, full, PREVIEW_LEFT - 10 - 6, 2);
        float y = r.min.y + 14;  // the first line's middle
        for (const std::string& line : lines) {
            const float h = text_size(FontFamily::SansMedium, 12.5f, line).y;
            draw->AddText(widget_font(FontFamily::SansMedium, 12.5f), 12.5f,
                          ImVec2(r.min.x + 10, y - h / 2), straight_u32(c.text_primary),
                          line.data(), line.data() + line.size());
            y += h;
        }
        if (lines.back().ends_with("…")) hover_tooltip(r, full, std::nullopt, c);
        const uint64_t texture = preview_texture(ps, list[i], c.text_primary);
        const ImVec2 at(r.min.x + PREVIEW_LEFT, r.min.y + 4);
        // The preview is premultiplied: blended straight, its soft edges would darken.
        draw->AddCallback(premultiplied_blend, nullptr);
        draw->AddImage(imgui_texture(texture), at,
                       ImVec2(at.x + float(PREVIEW_WIDTH), at.y + float(PREVIEW_HEIGHT)));
        draw->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    }
    ImGui::EndChild();
    return picked;
}

void value_text(const std::string& text, Color32 colour) {
    const ImVec2 size = text_size(FontFamily::Proportional, 11.0f, text);
    const Interaction r = reserve("value_text", ImVec2(size.x, 20.0f), Sense::Hover);
    ImGui::GetWindowDrawList()->AddText(widget_font(FontFamily::Proportional, 11.0f), 11.0f,
                                        ImVec2(r.min.x, (r.min.y + r.max.y) / 2 - size.y / 2),
                                        straight_u32(colour), text.data(),
                                        text.data() + text.size());
}

void slider_rows(Brush& preset, float width, const ThemeColors& c) {
    ImGui::BeginChild("brush-sliders", ImVec2(width, 220.0f), false);
    for (const BrushSlider& s : BRUSH_SLIDERS) {
        ImGui::PushID(s.label.data(), s.label.data() + s.label.size());
        field_label(tr(s.label), 120.0f, c);
        ImGui::SameLine();
        slider(preset.*s.field, s.min, s.max, 150.0f, c);
        ImGui::SameLine();
        value_text(slider_value_text(s, preset.*s.field), c.text_tertiary);
        ImGui::PopID();
    }
    ImGui::EndChild();
}

}  // namespace

void brushes_panel(App& app, platform::WindowShell&, float width) {
    const ThemeColors& c = *app.theme_colors;
    PanelState& ps = begin_panel(app);
    Settings& s = app.settings;
    const float content = width - 16.0f;
    panel_heading(tr(active_tool_facts(app).erases ? "Eraser brush" : "Brushes"), c);
    ImGui::Dummy(ImVec2(content, 4.0f));
    if (s.brushes.empty()) return;
    uint64_t& target = target_preset(app);
    target = std::min<uint64_t>(target, s.brushes.size() - 1);

    if (const auto picked = preset_rows(app, ps, content, size_t(target))) target = *picked;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + content, at.y + 1),
                                              straight_u32(c.divider));
    ImGui::Dummy(ImVec2(content, 1.0f));

    const size_t index = size_t(target);
    Brush& preset = s.brushes[index];
    slider_rows(preset, content, c);
    field_label(tr("Build up"), 120.0f, c);
    ImGui::SameLine();
    toggle_switch(preset.buildup, c);
    ImGui::Dummy(ImVec2(content, 4.0f));

    const bool builtin = is_builtin_preset(preset.name);
    enum class Press { None, Reset, Duplicate, Delete } press = Press::None;
    if (builtin && text_button(tr("Reset brush"), std::nullopt, true, false, c).clicked) {
        press = Press::Reset;
    }
    if (builtin) ImGui::SameLine();
    if (text_button(tr("Duplicate"), std::nullopt, true, false, c).clicked) {
        press = Press::Duplicate;
    }
    if (s.brushes.size() >= 2) {
        ImGui::SameLine();
        if (text_button(tr("Delete"), std::nullopt, true, false, c).clicked) press = Press::Delete;
    }
    if (!builtin) {
        field_label(tr("Name"), 120.0f, c);
        ImGui::SameLine();
        text_field("preset-name", preset.name, 170.0f, FontFamily::Proportional, 13.0f);
    }
    // The list changes only after everything bound to the picked preset is laid out.
    switch (press) {
        case Press::Reset:
            reset_preset(s, index);
            break;
        case Press::Duplicate:
            duplicate_preset(s, index, target);
            break;
        case Press::Delete:
            delete_preset(s, index);
            break;
        case Press::None:
            break;
    }
}

}  // namespace ivelorn
