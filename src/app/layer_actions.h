// The numbered layer and canvas commands, one entry point for the panels, the menu, the keys and
// the QA runner; and the tie between the active tool and the settings it paints with.
//
// layer_action:
//   1. nothing without a drawing or while a stroke is live;
//   2. pending work (a free transform, an adjustment preview) is committed first;
//   3. the commands with a condition stop when it fails (no undo step);
//   4. the edit begins (its undo snapshot), then the engine's command runs;
//   5. rotations and the crop ask for a new fit of the view;
//   6. the edit is committed over the whole canvas.
#pragma once

#include <cstdint>
#include <span>

#include "app/app.h"
#include "app/workspace/tools/tool_facts.h"
#include "engine/brush.h"
#include "engine/stroke.h"

namespace ivelorn {

enum class LayerAction : uint8_t {
    AddLayer,
    Duplicate,
    Delete,
    MergeDown,
    MoveUp,
    MoveDown,
    ClearLayer,
    FlipHorizontal,
    FlipVertical,
    RotateClockwise,
    RotateCounterClockwise,
    Flatten,
    CropToSelection,
};

void layer_action(App& app, LayerAction action);

// The condition of the commands that can refuse (delete keeps one layer; merge down, move down
// and move up need a layer there); true for the others.
bool layer_action_applies(const Document& doc, LayerAction action);

// The brush a stroke of the active tool paints with (a copy).
Brush active_brush(const App& app);

// The round brush of a tool that paints with one (eraser, gradient): no texture, taper, scatter
// or jitter, full opacity and flow, spacing 0.1, streamline 0.3.
Brush round_brush(float size, const RoundBrushShape& shape);

// The size setting of the active tool; writing it changes the setting.
float& active_tool_size(App& app);
// The opacity setting of the active tool (the strength of smudge and Blur & liquify).
float& active_tool_opacity(App& app);

// Paints one stroke through every sample onto the active layer as one undo step (no refusals).
void paint_stroke_points(App& app, std::span<const StrokeSample> samples);

}  // namespace ivelorn
