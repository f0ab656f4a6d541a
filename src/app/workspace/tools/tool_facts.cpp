/*
 * Holds one constant table that ties each tool to its key, button, paint settings, cursor and
 * interface, and gives it out whole or one row at a time. A row names only the fields that differ
 * from the defaults in ToolFacts: the Transform row gives no cursor, so it gets the brush outline,
 * and the Brush row gives no preset, so it paints with Settings::brush. The order of the rows
 * carries meaning, both for which key wins and for the fallback of the lookup.
 */
#include "app/workspace/tools/tool_facts.h"

#include <algorithm>

namespace ivelorn {
namespace {

using S = Settings;

// In the order of the tool keys: with B and E pressed in one frame, B wins.
constexpr ToolFacts TOOL_FACTS[] = {
    {.tool = Tool::Brush,
     .letter = 'B',
     .qa_name = "brush",
     .label = "Brush",
     .icon = Icon::Pen,
     .sheet_anchor = "brush",
     .paints = true,
     .symmetry_guides = true,
     .side_sliders = true,
     .quickshape = true},
    {.tool = Tool::Eraser,
     .letter = 'E',
     .qa_name = "eraser",
     .label = "Eraser",
     .icon = Icon::Eraser,
     .sheet_anchor = "eraser",
     .preset = &S::eraser,
     .size = &S::eraser_size,
     .opacity = &S::eraser_opacity,
     .paints = true,
     .symmetry_guides = true,
     .side_sliders = true,
     .erases = true,
     .quickshape = true},
    {.tool = Tool::Smudge,
     .letter = 'S',
     .qa_name = "smudge",
     .label = "Smudge",
     .icon = Icon::Blur,
     .preset = nullptr,
     .round = RoundBrushShape{0.3f, 0.3f, 0.6f},
     .size = &S::smudge_size,
     .opacity = &S::smudge_strength,
     .paints = true,
     .side_sliders = true},
    {.tool = Tool::Fill,
     .letter = 'G',
     .qa_name = "fill",
     .label = "Fill",
     .icon = Icon::Fill,
     .cursor = ToolCursor::Crosshair,
     .paints = true,
     .options_body = OptionsBody::Fill},
    {.tool = Tool::Picker,
     .letter = 'I',
     .qa_name = "picker",
     .label = "Eyedropper",
     .icon = Icon::Eyedropper,
     .cursor = ToolCursor::Crosshair,
     .checks_layer = false,
     .shows_loupe = true},
    {.tool = Tool::Transform,
     .letter = 'V',
     .qa_name = "transform",
     .label = "Transform",
     .icon = Icon::Move},
    // Alt changes how a selection combines instead.
    {.tool = Tool::Select,
     .letter = 'M',
     .qa_name = "select",
     .label = "Select",
     .icon = Icon::Select,
     .cursor = ToolCursor::Crosshair,
     .alt_picks_colour = false,
     .checks_layer = false,
     .options_body = OptionsBody::Select},
    {.tool = Tool::Retouch,
     .letter = 'U',
     .qa_name = "retouch",
     .label = "Blur & liquify",
     .icon = Icon::Mosaic,
     .preset = nullptr,
     .round = RoundBrushShape{0.8f, 0.7f, 0.0f},
     .size = &S::retouch_size,
     .opacity = &S::retouch_strength,
     .paints = true,
     .side_sliders = true,
     .options_body = OptionsBody::Retouch},
};

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and needs no copy.
std::span<const ToolFacts> all_tool_facts() {
    return TOOL_FACTS;
}

// The search goes by the row's own tool field, not by the enum's value, so rows can change places
// to alter key priority without breaking the lookup. The brush row has to stay first, though,
// because index 0 is also the fallback.
const ToolFacts& tool_facts(Tool tool) {
    const auto* row = std::find_if(std::begin(TOOL_FACTS), std::end(TOOL_FACTS),
                                   [tool](const ToolFacts& f) { return f.tool == tool; });
    // Every tool has its row (a test checks it); a byte outside the enum falls back to the brush.
    return row == std::end(TOOL_FACTS) ? TOOL_FACTS[0] : *row;
}

}  // namespace ivelorn
