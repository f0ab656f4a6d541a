// Hover tooltips with an optional shortcut chip, and popup anchors: a button stores where it is
// on screen each frame it is drawn, so that the popup sheet it opens can be placed against it in
// the same or a later frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string_view>

#include "ui/theme.h"
#include "ui/widgets.h"

namespace ivelorn {

// How long the pointer rests on a widget before its tooltip opens.
inline constexpr float TOOLTIP_DELAY_SECONDS = 0.5f;

// Attaches a tooltip to the widget: once the pointer has rested on it for the delay, a tooltip
// runs tooltip_body; a press on the widget puts it away until the pointer has left. An empty label
// attaches nothing. Returns the result unchanged.
Interaction hover_tooltip(const Interaction& result, std::string_view label,
                          std::optional<std::string_view> shortcut, const ThemeColors& c);

// Inside the tooltip: the label, then the shortcut in an 18-point chip beside it.
void tooltip_body(std::string_view label, std::optional<std::string_view> shortcut,
                  const ThemeColors& c);

// A rectangle in screen points.
struct AnchorRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const AnchorRect&, const AnchorRect&) = default;
};

// Keeps the rectangle under the name in the context's temporary store, replacing any earlier
// one. The names in use: "menu", "color", "layers", "adjust", "brush", "eraser".
void store_popup_anchor(ImGuiContext& ctx, std::string_view name, AnchorRect rect);

// The rectangle stored under the name; before its button was drawn, a 30 x 30 square 60 points
// in from the right edge of the usable area (rounded to 1/32 point), 10 from the top.
AnchorRect popup_anchor(ImGuiContext& ctx, std::string_view name);

}  // namespace ivelorn
