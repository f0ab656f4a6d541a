// The numbered layer and canvas commands, one entry point for the panels, the menu, the keys and
// the QA runner.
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

#include "app/app.h"
#include "engine/document.h"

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

// Transparent background on or off, as one undo step: a drawing without paper gets white paper,
// one with paper of any colour loses it (a custom colour is not remembered). Pending work is
// committed first; nothing happens without a drawing or while a stroke is live.
void toggle_transparent_background(App& app);

// The condition of the commands that can refuse (delete keeps one layer; merge down, move down
// and move up need a layer there); true for the others.
bool layer_action_applies(const Document& doc, LayerAction action);

}  // namespace ivelorn
