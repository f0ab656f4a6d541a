// Keyboard shortcuts of the open drawing: the chords of the command table (undo and redo, the
// file, layer and selection commands, copy, cut and paste, hiding the interface), the tool
// letters, the brush-size keys and the view keys. The frame's key presses are read once into a
// KeyFrame; a consumed shortcut takes its press out so that no later check sees it again.
#pragma once

#include <cstdint>
#include <vector>

#include "app/command_table.h"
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

// The commands the frame's presses ask for, in the order they run, their presses taken out: the
// commands of the table in its order (a command whose chord has a Ctrl+Shift twin in another
// command yields to it), then copy, copy merged, cut and paste in arrival order (GTK sends no
// clipboard events for pictures, so these come from the key presses). A held Ctrl+V repeats its
// press; the repeats are taken out but give nothing, so one keystroke pastes once. (The paste
// guard of PASTE_GUARD_SECONDS is run_shortcuts'.)
std::vector<CommandId> keyboard_commands(KeyFrame& keys);

// The brush-size step of "[" and "]": up max(s x 1.15, s + 1), down min(s / 1.15, s - 1), 1..1000.
float brush_size_step(float size, bool up);

}  // namespace ivelorn
