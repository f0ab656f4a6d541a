// The tie between the active tool and the settings it paints with: the brush of its strokes and
// the size and opacity its sliders show.
#pragma once

#include "app/workspace/tools/tool_facts.h"
#include "engine/brush.h"

namespace ivelorn {

struct App;

// The brush a stroke of the active tool paints with (a copy).
Brush active_brush(const App& app);

// The round brush of a tool that paints with one (eraser, gradient): no texture, taper, scatter
// or jitter, full opacity and flow, spacing 0.1, streamline 0.3.
Brush round_brush(float size, const RoundBrushShape& shape);

// The size setting of the active tool; writing it changes the setting.
float& active_tool_size(App& app);
// The opacity setting of the active tool (the strength of smudge and Blur & liquify).
float& active_tool_opacity(App& app);

}  // namespace ivelorn
