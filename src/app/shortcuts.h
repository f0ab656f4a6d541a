// Keyboard shortcuts of the open drawing: undo and redo, the file, layer and selection commands,
// copy, cut and paste, the tool letters, the brush-size keys and the view keys. The frame's key
// presses are read once into a KeyFrame; a consumed shortcut takes its press out so that no later
// check sees it again.
#pragma once

#include <cstdint>
#include <vector>

#include "app/workspace/selection_commands.h"
#include "app/workspace/view.h"
#include "platform/raw_input.h"

namespace ivelorn {

struct App;

// Two pastes closer together than this (UI seconds) paste once.
inline constexpr double PASTE_GUARD_SECONDS = 0.4;

struct KeyPress {
    platform::KeyCode code = platform::KeyCode::None;
    platform::Modifiers mods;  // as they were with the press
    bool consumed = false;
    bool repeat = false;  // made by the keyboard's auto-repeat while the key is held
};

struct KeyFrame {
    std::vector<KeyPress> presses;  // this frame's key presses in arrival order
    platform::Modifiers held;       // modifiers held at the time of the frame
    ViewRect content;               // the window's usable area
    double time = 0.0;
};

// The presses of the frame's events.
KeyFrame key_frame_of(std::span<const platform::RawEvent> events);

// Runs the shortcuts of one frame (requires nothing focused; does nothing without a drawing).
void run_shortcuts(App& app, KeyFrame& keys);

// GTK sends no copy, cut or paste events, so these come from the frame's key presses, taken out
// in arrival order: Ctrl+Shift+C CopyMerged, Ctrl+C Copy, Ctrl+X Cut, Ctrl+V Paste. A held
// Ctrl+V repeats its press; the repeats are taken out but give nothing, so one keystroke pastes
// once. (The paste guard of PASTE_GUARD_SECONDS is the shortcut row's.)
std::vector<SelectionCommand> clipboard_commands(KeyFrame& keys);

// The brush-size step of "[" and "]": up max(s x 1.15, s + 1), down min(s / 1.15, s - 1), 1..1000.
float brush_size_step(float size, bool up);

}  // namespace ivelorn
