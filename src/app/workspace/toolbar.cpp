// The bar across the top of the workspace: Gallery, Menu, Undo and Redo on the left, the title in
// the middle, the tools, Adjustments, Layers and the colour on the right. Each group is laid out
// from the widths of its items, the right one from the right edge leftwards; every button that
// opens a sheet leaves its rectangle as the sheet's anchor.
#include "app/workspace/toolbar.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/command_table.h"
#include "app/workspace/panels.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/workspace.h"
#include "engine/numeric.h"
#include "ui/i18n.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float GAP = 4.0f;
constexpr float ICON_BUTTON_WIDTH = 30.0f;
constexpr float ICON_BUTTON_HEIGHT = 26.0f;
constexpr float SWATCH_SIDE = 34.0f;
constexpr float TITLE_HALF_GAP = 120.0f;  // the groups leave 240 points around the centre free
constexpr float TITLE_MARGIN = 12.0f;     // kept between the title and a group beside it
// The groups' widths: four buttons and a rule; the swatch, ten buttons and two rules.
constexpr float LEFT_GROUP_WIDTH = 4 * ICON_BUTTON_WIDTH + 1 + 4 * GAP;
constexpr float RIGHT_GROUP_WIDTH = SWATCH_SIDE + 10 * ICON_BUTTON_WIDTH + 2 + 12 * GAP;

// In the order they are placed from the right edge leftwards, so that on screen they read, left
// to right: Brush, Eraser, Smudge, Blur & liquify, Fill, Eyedropper, Select, Transform.
constexpr Tool TOOLBAR_ORDER[] = {Tool::Transform, Tool::Select, Tool::Picker, Tool::Fill,
                                  Tool::Retouch,   Tool::Smudge, Tool::Eraser, Tool::Brush};

// Places items along a row, vertically centred, GAP apart; leftwards when `leftwards` is set.
struct RowCursor {
    float x;
    float cy;
    bool leftwards;

    // Moves the layout cursor to where the next item of this size goes.
    void place(ImVec2 size) {
        const float left = leftwards ? x - size.x : x;
        ImGui::SetCursorScreenPos(ImVec2(left, cy - size.y / 2.0f));
        x = leftwards ? left - GAP : left + size.x + GAP;
    }
};

AnchorRect anchor_of(const Interaction& r) {
    return {r.min.x, r.min.y, r.max.x, r.max.y};
}

void keep_anchor(std::string_view name, const Interaction& r) {
    store_popup_anchor(*ImGui::GetCurrentContext(), name, anchor_of(r));
}

void toggle_popup(App& app, Popup sheet) {
    workspace(app).popup = workspace(app).popup == sheet ? Popup::None : sheet;
}

Interaction toolbar_icon_button(RowCursor& row, App& app, Icon icon, bool selected, bool enabled,
                                std::string_view label, std::optional<std::string_view> shortcut) {
    const ThemeColors& c = *app.theme_colors;
    row.place(ImVec2(ICON_BUTTON_WIDTH, ICON_BUTTON_HEIGHT));
    return hover_tooltip(icon_button(*app.icon_cache, icon, selected, enabled, c), tr(label),
                         shortcut, c);
}

void vertical_rule(RowCursor& row, const ThemeColors& c) {
    row.place(ImVec2(1.0f, 20.0f));
    const Interaction r = reserve("rule", ImVec2(1.0f, 20.0f), Sense::Hover);
    ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, straight_u32(c.border));
}

// A 34-point square with the current colour as a disc, ringed while its sheet is open or the
// pointer is over it.
Interaction colour_swatch(RowCursor& row, App& app) {
    const ThemeColors& c = *app.theme_colors;
    row.place(ImVec2(SWATCH_SIDE, SWATCH_SIDE));
    const Interaction r = reserve("swatch", ImVec2(SWATCH_SIDE, SWATCH_SIDE), Sense::Click);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 centre((r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f);
    if (workspace(app).popup == Popup::Colour || r.hovered) {
        list->AddCircle(centre, 15.5f, straight_u32(c.accent), 0, 2.0f);
    }
    const Rgb colour = app.settings.color;
    list->AddCircleFilled(centre, 12.0f, straight_u32(Color32{colour.r, colour.g, colour.b, 255}));
    list->AddCircle(centre, 12.0f, straight_u32(c.border), 0, 1.0f);
    return hover_tooltip(r, tr("Colour"), std::nullopt, c);
}

// A command's button, with its label and key label in the tooltip; true when it ran.
bool command_button(RowCursor& row, App& app, Icon icon, CommandId id, double ui_time) {
    const std::optional<std::string> keys = command_key_label(id);
    const bool enabled = command_enabled(app, id);
    if (!toolbar_icon_button(row, app, icon, false, enabled, command(id).label, keys).clicked) {
        return false;
    }
    run_command(app, id, ui_time);
    return true;
}

void left_group(App& app, platform::WindowShell& shell, RowCursor row) {
    const ThemeColors& c = *app.theme_colors;
    if (command_button(row, app, Icon::Folder, CommandId::Gallery, shell.time()) && !app.drawing) {
        return;
    }
    const Interaction menu = toolbar_icon_button(
        row, app, Icon::Panel, workspace(app).popup == Popup::Menu, true, "Menu", std::nullopt);
    keep_anchor("menu", menu);
    if (menu.clicked) toggle_popup(app, Popup::Menu);
    vertical_rule(row, c);
    command_button(row, app, Icon::Undo, CommandId::Undo, shell.time());
    command_button(row, app, Icon::Redo, CommandId::Redo, shell.time());
}

void right_group(App& app, RowCursor row) {
    const ThemeColors& c = *app.theme_colors;
    const Interaction swatch = colour_swatch(row, app);
    keep_anchor("color", swatch);
    if (swatch.clicked) toggle_popup(app, Popup::Colour);
    const Interaction layers =
        toolbar_icon_button(row, app, Icon::NewLayer, workspace(app).popup == Popup::Layers, true,
                            "Layers", std::nullopt);
    keep_anchor("layers", layers);
    if (layers.clicked) toggle_popup(app, Popup::Layers);
    vertical_rule(row, c);
    const Interaction adjust =
        toolbar_icon_button(row, app, Icon::BlendMode, workspace(app).popup == Popup::Adjustments,
                            true, "Adjustments", std::nullopt);
    keep_anchor("adjust", adjust);
    if (adjust.clicked) toggle_popup(app, Popup::Adjustments);
    vertical_rule(row, c);
    for (const Tool tool : TOOLBAR_ORDER) {
        const ToolFacts& t = tool_facts(tool);
        const bool active = is_active_tool(app, tool);
        const Interaction r = toolbar_icon_button(row, app, t.icon, active, true, t.label,
                                                  std::string_view(&t.letter, 1));
        const bool has_sheet = !t.sheet_anchor.empty();
        if (has_sheet) keep_anchor(t.sheet_anchor, r);
        if (!r.clicked) continue;
        // A second click on the active Brush or Eraser opens (or closes) the brushes sheet.
        if (has_sheet && active) {
            toggle_popup(app, Popup::Brushes);
        } else {
            set_tool(app, tool);
            if (workspace(app).popup == Popup::Brushes) workspace(app).popup = Popup::None;
        }
    }
}

void centred_text(ImDrawList* list, FontFamily family, float size, ImVec2 centre, Color32 colour,
                  const std::string& text) {
    const ImVec2 extent = text_size(family, size, text);
    list->AddText(widget_font(family, size), size,
                  ImVec2(centre.x - extent.x / 2.0f, centre.y - extent.y / 2.0f),
                  straight_u32(colour), text.data(), text.data() + text.size());
}

// Painted, not laid out: the title takes no room and no input. Lines wider than `room` are cut
// with "…"; the whole name is then in the title's tooltip.
void title(const App& app, ImVec2 centre, float room) {
    const OpenDrawing& d = *app.drawing;
    const ThemeColors& c = *app.theme_colors;
    ImDrawList* list = ImGui::GetWindowDrawList();
    std::string name = document_title(d);
    if (d.modified) name += " \u2022";
    const std::string first = fit_with_ellipsis(FontFamily::SansMedium, 13.0f, name, room);
    const std::string second =
        fit_with_ellipsis(FontFamily::Proportional, 11.0f,
                          view_line(d.document.width, d.document.height,
                                    d.view ? std::optional<View>(*d.view) : std::nullopt),
                          room);
    centred_text(list, FontFamily::SansMedium, 13.0f, ImVec2(centre.x, centre.y - 8.0f),
                 c.text_primary, first);
    centred_text(list, FontFamily::Proportional, 11.0f, ImVec2(centre.x, centre.y + 9.0f),
                 c.text_secondary, second);
    if (first != name) {
        const float w = text_size(FontFamily::SansMedium, 13.0f, first).x;
        Interaction tip{ImVec2(centre.x - w / 2.0f, centre.y - 16.0f),
                        ImVec2(centre.x + w / 2.0f, centre.y + 16.0f), ImGui::GetID("title")};
        tip.hovered = ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(tip.min, tip.max);
        hover_tooltip(tip, name, std::nullopt, c);
    }
}

}  // namespace

int32_t whole_degrees(float rotation) {
    int32_t d = sat_cast<int32_t>(std::round(double(rotation) * 57.29578));
    d %= 360;
    return d > 180 ? d - 360 : d;
}

std::string view_line(uint32_t width, uint32_t height, const std::optional<View>& view) {
    const View v = view.value_or(View{});
    const int64_t percent = sat_cast<int64_t>(std::round(double(v.zoom) * 100.0));
    std::string line = fmt::format("{} \u00d7 {}   {}%", width, height, percent);
    if (const int32_t degrees = whole_degrees(v.rotation); degrees != 0) {
        line += fmt::format("   {}\u00b0", degrees);
    }
    if (v.mirror) line += "   \u21cb";
    return line;
}

void toolbar(App& app, platform::WindowShell& shell) {
    if (!app.drawing) return;
    const ImVec2 p0 = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const float x0 = p0.x, y0 = p0.y, x1 = p0.x + size.x, y1 = p0.y + size.y;
    const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
    const ThemeColors& c = *app.theme_colors;
    // The divider: the bar's bottom row of pixels.
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x0, y1 - 1.0f), ImVec2(x1, y1),
                                              straight_u32(c.divider));

    // The groups leave 240 points around the centre free for the title; where the window is too
    // narrow for that, the title goes between them instead, so that no button is cut off.
    const float left_end = x0 + 10.0f + LEFT_GROUP_WIDTH;
    const float right_start = x1 - 12.0f - RIGHT_GROUP_WIDTH;
    const bool centred = cx - TITLE_HALF_GAP >= left_end && cx + TITLE_HALF_GAP <= right_start;
    const float title_x = centred ? cx : (left_end + right_start) / 2.0f;
    const float title_room =
        2.0f * (std::min(title_x - left_end, right_start - title_x) - TITLE_MARGIN);

    ImGui::PushClipRect(ImVec2(x0 + 10.0f, y0),
                        ImVec2(centred ? cx - TITLE_HALF_GAP : left_end, y1), true);
    left_group(app, shell, RowCursor{x0 + 10.0f, cy, false});
    ImGui::PopClipRect();
    if (!app.drawing) return;  // Gallery closed it

    title(app, ImVec2(title_x, cy), title_room);

    ImGui::PushClipRect(ImVec2(centred ? cx + TITLE_HALF_GAP : right_start, y0),
                        ImVec2(x1 - 12.0f, y1), true);
    right_group(app, RowCursor{x1 - 12.0f, cy, true});
    ImGui::PopClipRect();
}

}  // namespace ivelorn
