// The layers sheet. One frame:
//   1. the header: "Layers" and the New layer button;
//   2. one row per layer, top layer first, in a scroll area, laid out only while in view; the eye
//      and row clicks are only recorded, then applied: first the visibility toggle, then the
//      selection;
//   3. a divider, then the property rows bound to a copy of the active layer, which is written
//      back as one undo step per continuous edit (layer_properties.h);
//   4. the seven layer commands, the clicked one run after all are laid out.
#include "app/workspace/layers_panel.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/command_table.h"
#include "app/workspace/layer_properties.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/panels.h"
#include "ui/gl_textures.h"
#include "ui/i18n.h"
#include "ui/layer_thumbnail.h"
#include "ui/text_field.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float ROW_HEIGHT = 50.0f;
constexpr float LIST_MAX_HEIGHT = 320.0f;
constexpr float LABEL_WIDTH = 84.0f;
// The widest the labels' column grows: the sheet's body less the 190-point name field and a gap.
constexpr float LABEL_WIDTH_MAX = 320.0f - 16.0f - 190.0f - 8.0f;

// Text anchored at its left edge and vertical centre.
void text_left_centre(ImDrawList* list, FontFamily family, float size, ImVec2 at, Color32 colour,
                      std::string_view text) {
    const float h = text_size(family, size, text).y;
    list->AddText(widget_font(family, size), size, ImVec2(at.x, at.y - h / 2), straight_u32(colour),
                  text.data(), text.data() + text.size());
}

// A text in a 20-point high slot, as tall as the switches beside it.
Interaction row_text(std::string_view text, Color32 colour) {
    const ImVec2 size = text_size(FontFamily::Proportional, 12.5f, text);
    const Interaction r = reserve("row_text", ImVec2(size.x, 20.0f), Sense::Hover);
    text_left_centre(ImGui::GetWindowDrawList(), FontFamily::Proportional, 12.5f,
                     ImVec2(r.min.x, (r.min.y + r.max.y) / 2), colour, text);
    return r;
}

std::string percent_text(float opacity) {
    return std::to_string(std::lround(opacity * 100.0f)) + "%";
}

std::string row_name(const Layer& layer) {
    if (layer.blend == BlendMode::Normal) return layer.name;
    return layer.name + "  ·  " + std::string(blend_mode_label(layer.blend));
}

struct RowClicks {
    std::optional<size_t> toggle;
    std::optional<size_t> select;
};

void layer_row(App& app, PanelState& ps, size_t index, float width, RowClicks& clicks) {
    const ThemeColors& c = *app.theme_colors;
    const Document& doc = app.drawing->document;
    const Layer& layer = doc.layers[index];
    ImGui::PushID(static_cast<int>(layer.id));
    const Interaction r = reserve("layer_row", ImVec2(width, ROW_HEIGHT), Sense::Click);
    ImGui::PopID();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float left = r.min.x, top = r.min.y, right = r.max.x;
    const float cy = (r.min.y + r.max.y) / 2;

    const ImVec2 eye_min(right - 34, cy - 14), eye_max(right - 6, cy + 14);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool over_eye = r.hovered && mouse.x >= eye_min.x && mouse.x < eye_max.x &&
                          mouse.y >= eye_min.y && mouse.y < eye_max.y;
    if (r.clicked) {
        // The eye toggles and never selects; the rest of the row selects.
        if (over_eye) {
            clicks.toggle = index;
        } else {
            clicks.select = index;
        }
    }

    if (index == doc.active) {
        list->AddRectFilled(r.min, r.max, straight_u32(c.accent_wash), 8.0f);
    } else if (r.hovered) {
        list->AddRectFilled(r.min, r.max, straight_u32(c.row_hover_wash), 8.0f);
    }
    float x = left;
    if (layer.clip) {
        text_left_centre(list, FontFamily::Proportional, 13.0f, ImVec2(left + 8, cy),
                         c.text_tertiary, "↳");
        x += 16.0f;
    }
    const ImVec2 box_min(x + 6, top + 5), box_max(x + 46, top + 45);
    const Color32 box_fill = doc.paper ? Color32{255, 255, 255, 255} : c.checker_base;
    list->AddRectFilled(box_min, box_max, straight_u32(box_fill), 4.0f);
    const auto& thumb = layer_thumbnail_entry(app, ps, index);
    const float scale = std::min(40.0f / float(thumb.width), 40.0f / float(thumb.height));
    const ImVec2 size(float(thumb.width) * scale, float(thumb.height) * scale);
    const ImVec2 at(box_min.x + (40 - size.x) / 2, box_min.y + (40 - size.y) / 2);
    // The thumbnail's pixels are premultiplied; the toolkit's own blending would darken the
    // half-covered edges of every stroke.
    list->AddCallback(premultiplied_blend, nullptr);
    list->AddImage(imgui_texture(thumb.texture), at, ImVec2(at.x + size.x, at.y + size.y));
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    list->AddRect(box_min, box_max, straight_u32(c.border), 4.0f, 0, 0.5f);

    const float text_x = box_max.x + 10;
    const bool translucent = layer.opacity < 1.0f;
    text_left_centre(list, FontFamily::SansMedium, 12.5f, ImVec2(text_x, translucent ? cy - 7 : cy),
                     layer.visible ? c.text_primary : c.text_tertiary, row_name(layer));
    if (translucent) {
        text_left_centre(list, FontFamily::Proportional, 11.0f, ImVec2(text_x, cy + 9),
                         c.text_secondary, percent_text(layer.opacity));
    }

    const Color32 eye_tint = over_eye ? c.text_primary : c.text_secondary;
    paint_icon(ps.icons, list, layer.visible ? Icon::Eye : Icon::EyeOff, ImVec2(right - 29, cy - 9),
               ImVec2(right - 11, cy + 9), eye_tint);
    if (layer.locked || layer.alpha_lock) {
        paint_icon(ps.icons, list, Icon::Lock, ImVec2(right - 53, cy - 7),
                   ImVec2(right - 39, cy + 7), layer.locked ? c.text_secondary : c.text_tertiary);
    }
    if (layer.reference) {
        paint_icon(ps.icons, list, Icon::Anchor, ImVec2(right - 71, cy - 7),
                   ImVec2(right - 57, cy + 7), c.accent);
    }
}

void layer_rows(App& app, PanelState& ps, float width) {
    const size_t count = app.drawing->document.layers.size();
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float full = float(count) * (ROW_HEIGHT + spacing) - spacing;
    RowClicks clicks;
    ImGui::BeginChild("layer-rows", ImVec2(width, std::min(full, LIST_MAX_HEIGHT)), false);
    // Only the rows in view are laid out (and get thumbnails): a frame costs the same for ten
    // layers as for a million, whose draw lists would not even fit in memory.
    const int rows = int(std::min<size_t>(count, size_t(std::numeric_limits<int>::max())));
    ImGuiListClipper clipper;
    clipper.Begin(rows, ROW_HEIGHT + spacing);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            layer_row(app, ps, count - 1 - size_t(row), width, clicks);
    }
    clipper.End();
    ImGui::EndChild();
    if (clicks.toggle) toggle_layer_visibility(app, *clicks.toggle);
    if (clicks.select) select_layer(app, *clicks.select);
}

void property_rows(App& app, PanelState& ps) {
    const ThemeColors& c = *app.theme_colors;
    const Document& doc = app.drawing->document;
    if (doc.active >= doc.layers.size()) return;
    Layer copy = doc.layers[doc.active];
    // The labels' column: as wide as the widest label needs (a translation may be longer than
    // the 84 points it has in English), up to what leaves the name field room beside it.
    float label_width = LABEL_WIDTH;
    for (const std::string_view l : {"Name", "Opacity", "Blend", "Lock alpha", "Lock layer"}) {
        label_width = std::max(label_width, text_size(FontFamily::Proportional, 12.5f, tr(l)).x);
    }
    label_width = std::min(label_width, LABEL_WIDTH_MAX);

    field_label(tr("Name"), label_width, c);
    ImGui::SameLine();
    const TextFieldResult name =
        text_field("layer-name", copy.name, 190.0f, FontFamily::Proportional, 13.0f);

    field_label(tr("Opacity"), label_width, c);
    ImGui::SameLine();
    slider(copy.opacity, 0.0f, 1.0f, 150.0f, c);
    ImGui::SameLine();
    row_text(percent_text(copy.opacity), c.text_tertiary);

    field_label(tr("Blend"), label_width, c);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(170.0f);
    const std::string face(blend_mode_label(copy.blend));
    if (ImGui::BeginCombo("##blend", face.c_str())) {
        for (uint8_t m = 0; m <= uint8_t(BlendMode::Add); ++m) {
            const auto mode = BlendMode(m);
            const std::string label(blend_mode_label(mode));
            if (ImGui::Selectable(label.c_str(), mode == copy.blend)) copy.blend = mode;
        }
        ImGui::EndCombo();
    }

    field_label(tr("Lock alpha"), label_width, c);
    ImGui::SameLine();
    toggle_switch(copy.alpha_lock, c);
    ImGui::SameLine(0.0f, 12.0f);
    row_text(tr("Clipping mask"), c.text_secondary);
    ImGui::SameLine();
    toggle_switch(copy.clip, c);

    field_label(tr("Lock layer"), label_width, c);
    ImGui::SameLine();
    toggle_switch(copy.locked, c);
    ImGui::SameLine(0.0f, 12.0f);
    hover_tooltip(row_text(tr("Reference"), c.text_secondary),
                  tr("The paint bucket and magic wand look at this layer, whichever layer you "
                     "paint on."),
                  std::nullopt, c);
    ImGui::SameLine();
    toggle_switch(copy.reference, c);

    apply_layer_properties(app, copy, ImGui::IsAnyMouseDown(), name.focused,
                           ps.layer_edit_in_progress);
}

void action_row(App& app, PanelState& ps, double ui_time) {
    const ThemeColors& c = *app.theme_colors;
    struct Action {
        CommandId command;
        Icon icon;
    };
    constexpr std::array<Action, 7> actions{{
        {CommandId::Duplicate, Icon::Duplicate},
        {CommandId::MergeDown, Icon::Merge},
        {CommandId::MoveUp, Icon::Up},
        {CommandId::MoveDown, Icon::Down},
        {CommandId::ClearLayer, Icon::Close},
        {CommandId::DeleteLayer, Icon::Trash},
        {CommandId::SelectLayerContent, Icon::Select},
    }};
    // The command runs after the row is laid out, so that every button sees the same drawing.
    std::optional<CommandId> clicked;
    for (size_t i = 0; i < actions.size(); ++i) {
        const Action& a = actions[i];
        const bool enabled = command_enabled(app, a.command);
        if (i > 0) ImGui::SameLine(0.0f, 2.0f);
        ImGui::PushID(static_cast<int>(i));
        const Interaction r = hover_tooltip(icon_button(ps.icons, a.icon, false, enabled, c),
                                            tr(command(a.command).label), std::nullopt, c);
        ImGui::PopID();
        if (r.clicked && enabled) clicked = a.command;
    }
    if (clicked) run_command(app, *clicked, ui_time);
}

}  // namespace

void layers_panel_at(App& app, float width, double ui_time) {
    const ThemeColors& c = *app.theme_colors;
    PanelState& ps = begin_panel(app);
    const float content = width - 16.0f;

    const float heading_y = ImGui::GetCursorPosY();
    panel_heading(tr("Layers"), c);
    // The New layer button at the right end of the heading's line, centred on it.
    ImGui::SameLine(content - 30.0f + ImGui::GetStyle().WindowPadding.x);
    ImGui::SetCursorPosY(heading_y + (text_size(FontFamily::SansSemibold, 14, "L").y - 26) / 2);
    const Interaction add = hover_tooltip(icon_button(ps.icons, Icon::Plus, false, true, c),
                                          tr(command(CommandId::NewLayer).label),
                                          command_key_label(CommandId::NewLayer), c);
    if (add.clicked) run_command(app, CommandId::NewLayer, ui_time);

    if (app.drawing) {
        layer_rows(app, ps, content);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + content, at.y + 1),
                                                  straight_u32(c.divider));
        ImGui::Dummy(ImVec2(content, 1));
        property_rows(app, ps);
        ImGui::Dummy(ImVec2(content, 4));
        action_row(app, ps, ui_time);
    }
}

void layers_panel(App& app, platform::WindowShell& shell, float width) {
    layers_panel_at(app, width, shell.time());
}

}  // namespace ivelorn
