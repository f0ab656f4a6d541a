/*
 * Draws a fixed window of sample widgets in the chosen colour scheme. The gallery object carries
 * everything that lasts between frames: set_widget_gallery changes only the scheme, and
 * draw_widget_gallery reads it on each call, then lets the widgets update the other values. A new
 * scheme therefore shows at the next draw.
 */
#include "app/qa/widget_gallery.h"

#include <imgui.h>

#include "ui/gl_textures.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {

void set_widget_gallery(WidgetGallery& gallery, std::string_view scheme) {
    // Only the scheme is cleared, so the icon cache and the widgets' values survive hiding the
    // page.
    gallery.light.reset();
    if (scheme == "dark") gallery.light = false;
    if (scheme == "light") gallery.light = true;
}

void draw_widget_gallery(WidgetGallery& g, const UiFonts* fonts) {
    if (!g.light) return;
    // Made at the first draw that shows the page, then kept for later frames.
    if (!g.icons) g.icons = std::make_shared<IconCache>(gl_texture_service());
    const ThemeColors& c = *g.light ? LIGHT : DARK;
    set_widget_fonts(fonts);

    // Position and size apply to the next Begin and are set again each frame, which keeps the
    // layout the same from one screenshot to the next.
    ImGui::SetNextWindowPos(ImVec2(40, 60));
    ImGui::SetNextWindowSize(ImVec2(420, 520));
    push_floating_frame(c, ImVec2(16, 14));
    ImGui::Begin("qa-widget-gallery", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    pop_floating_frame();
    draw_frame_shadow(c);

    panel_heading("Widgets", c);
    constexpr Icon ICONS[] = {Icon::Move, Icon::Select, Icon::Pen,    Icon::Eraser,
                              Icon::Fill, Icon::Text,   Icon::Layers, Icon::More};
    for (size_t i = 0; i < std::size(ICONS); ++i) {
        // The index keeps IDs made in one pass apart from those of the others.
        ImGui::PushID(int(i));
        // Pen (index 2) passes true and true, Text (index 5) false and false, and the rest false
        // and true, so the row covers three combinations.
        const Interaction r = icon_button(*g.icons, ICONS[i], i == 2, i != 5, c);
        hover_tooltip(r, "Tool", "B", c);
        ImGui::PopID();
        ImGui::SameLine(0, 2);
    }
    // Ends the row that the loop's last SameLine left open; otherwise "Save" would join the icons.
    ImGui::NewLine();
    text_button("Save", "↩", true, true, c);
    ImGui::SameLine();
    text_button("Cancel", std::nullopt, true, false, c);
    ImGui::SameLine();
    text_button("Disabled", std::nullopt, false, false, c);
    const std::string_view labels[] = {"Brush", "Eraser", "Blur & liquify"};
    // No pick leaves the stored segment as it was.
    if (const auto picked = segmented_control(labels, g.segment, c)) g.segment = *picked;
    field_label("Opacity", 70, c);
    ImGui::SameLine();
    slider(g.opacity, 0, 1, 200, c);
    int_slider("Size", g.size, 100, c);
    field_label("A field label far too long for its width", 90, c);
    ImGui::SameLine();
    toggle_switch(g.snap, c);
    ImGui::SameLine();
    toggle_switch(g.grid, c);
    // Reads the same value as the first switch above, so flipping that switch changes this row
    // too.
    menu_row("Snap to grid", std::nullopt, g.snap, true, c);
    menu_row("Export…", "Ctrl+E", false, false, c);
    menu_row("A menu row whose label is much too long to fit in the row", "Ctrl+Shift+Alt+X", false,
             true, c);
    small_label("Tooltip:", c.text_tertiary);
    tooltip_body("Brush", "B", c);
    small_label("Small label in the accent text colour", c.accent_text);

    ImGui::End();
}

}  // namespace ivelorn
