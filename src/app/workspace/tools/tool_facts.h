// What the rest of the program knows about each tool, one row per tool: the key, the QA word and
// the toolbar button that choose it, the settings it paints with, its cursor and the interface it
// brings. What a tool does on the canvas is in its own file beside this one (tool_behaviour.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/app.h"
#include "ui/icon_paths.h"

namespace ivelorn {

enum class ToolCursor : uint8_t {
    Crosshair,     // a crosshair
    BrushOutline,  // the pointer hidden and the outline of the tool's size drawn (when not tiny)
};

// The shape of a tool's own round brush.
struct RoundBrushShape {
    float hardness = 1.0f;
    float size_pressure = 0.0f;
    float flow_pressure = 0.0f;
};

// Which controls a tool brings to the options bar (options_bar.cpp lays them out).
enum class OptionsBody : uint8_t { None, Fill, Select, Retouch };

struct ToolFacts {
    Tool tool = Tool::Brush;
    char letter = 0;           // the key that chooses it, pressed without any modifier
    std::string_view qa_name;  // the word of the QA command "tool"
    std::string_view label;    // the toolbar button's tooltip, translated when shown
    Icon icon = Icon::Pen;     // the toolbar button's icon
    // A second click on the active tool's button opens the brushes sheet, anchored at the button
    // under this name; empty: the button has no sheet.
    std::string_view sheet_anchor = {};
    // The brush it paints with: the preset at this index, or else a round brush of its own.
    uint64_t Settings::*preset = &Settings::brush;
    std::optional<RoundBrushShape> round = std::nullopt;
    // Its own size and opacity settings; none: those of the selected brush preset. For smudge and
    // Blur & liquify the opacity setting is their strength, which their strokes apply.
    float Settings::*size = nullptr;
    float Settings::*opacity = nullptr;
    ToolCursor cursor = ToolCursor::BrushOutline;
    bool alt_picks_colour = true;  // Alt + press samples the colour instead of using the tool
    bool checks_layer = true;      // a press needs a visible, unlocked active layer, else a toast
    bool paints = false;           // the not-allowed cursor over a hidden or locked active layer
    bool symmetry_guides = false;  // its strokes follow the symmetry setting; the guides show
    bool side_sliders = false;     // the size and opacity sliders show beside the canvas
    bool erases = false;           // its strokes take paint away; it takes no colour
    bool shows_loupe = false;      // the loupe shows under the pointer without Alt
    bool quickshape = false;       // a stroke held still may turn into a shape (quickshape_hold.h)
    // The controls it brings to the options bar; None: the bar does not show.
    OptionsBody options_body = OptionsBody::None;
};

// Every tool once, in the order the tool keys are tested.
std::span<const ToolFacts> all_tool_facts();

const ToolFacts& tool_facts(Tool tool);

}  // namespace ivelorn
