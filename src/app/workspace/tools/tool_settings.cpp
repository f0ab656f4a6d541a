/*
 * Turns the active tool's row of facts into the brush it paints with and into writable size and
 * opacity. Member pointers in the row choose between a setting of the tool's own and the field of
 * a brush preset, so sliders and strokes read the same values.
 */
#include "app/workspace/tools/tool_settings.h"

#include <algorithm>
#include <cstdint>

#include "app/app.h"
#include "app/workspace/tools/active_tool.h"
#include "files/settings.h"

namespace ivelorn {
namespace {

// The settings keep both indices inside the list; an emptied list gets the presets back rather
// than leaving the tools without a brush.
Brush& preset_at(App& app, uint64_t index) {
    auto& list = app.settings.brushes;
    if (list.empty()) list = default_brushes();
    // An index past the end is clamped: 9 in a list of 4 gives the last brush, 3.
    return list[std::min<uint64_t>(index, list.size() - 1)];
}

Brush preset_copy(const App& app, uint64_t index) {
    const auto& list = app.settings.brushes;
    // A const App cannot have its list refilled, so an empty one yields a default Brush.
    if (list.empty()) return Brush{};
    return list[std::min<uint64_t>(index, list.size() - 1)];
}

}  // namespace

Brush round_brush(float size, const RoundBrushShape& shape) {
    Brush b;
    b.name = "Round";
    b.size = size;
    b.opacity = 1.0f;
    b.flow = 1.0f;
    b.hardness = shape.hardness;
    b.spacing = 0.1f;
    b.size_pressure = shape.size_pressure;
    b.flow_pressure = shape.flow_pressure;
    b.streamline = 0.3f;
    return b;
}

Brush active_brush(const App& app) {
    const Settings& s = app.settings;
    const ToolFacts& tool = active_tool_facts(app);
    // Round tools are handled first because their preset pointer may be null, as for smudge. A row
    // with a round shape must also name a size, which is read here unchecked.
    if (tool.round) return round_brush(s.*tool.size, *tool.round);
    Brush b = preset_copy(app, s.*tool.preset);
    if (tool.size) b.size = s.*tool.size;
    if (tool.opacity) b.opacity = s.*tool.opacity;
    return b;
}

float& active_tool_size(App& app) {
    const ToolFacts& tool = active_tool_facts(app);
    if (tool.size) return app.settings.*tool.size;
    // Writing through this reference edits the preset in the brush list, not a copy.
    return preset_at(app, app.settings.*tool.preset).size;
}

float& active_tool_opacity(App& app) {
    const ToolFacts& tool = active_tool_facts(app);
    if (tool.opacity) return app.settings.*tool.opacity;
    return preset_at(app, app.settings.*tool.preset).opacity;
}

}  // namespace ivelorn
