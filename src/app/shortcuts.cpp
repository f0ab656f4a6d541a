// Keyboard shortcuts: each frame, in this order,
// 1. the commands of the command table (command_table.h) whose chords were pressed, each at most
//    once, in the table's order: its chords are tried in order and the first one pressed is taken
//    out of the frame. A command whose Ctrl chord has a Ctrl+Shift twin in another command stays
//    still in a frame where that command fires (Ctrl+Shift+Z redoes and does not also undo);
// 2. the clipboard's commands (copy, copy merged, cut, paste), in the order they were pressed;
// 3. the tool letters, the brush-size keys, then a pending view fit and the view keys, which
//    read the presses that are left.
// Every command runs through run_command, so a chord in the table is all a command needs.
#include "app/shortcuts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "app/app.h"
#include "app/command_table.h"
#include "app/frame_steps.h"
#include "app/layout.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/tool_facts.h"
#include "app/workspace/tools/tool_settings.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

using platform::KeyCode;

bool no_modifier(const platform::Modifiers& m) {
    return !m.ctrl && !m.shift && !m.alt && !m.super;
}

// Whether the press is the chord: its key with exactly its Ctrl and Shift, and no Alt.
bool press_is(const KeyPress& p, const KeyChord& chord) {
    return p.code == chord.key && p.mods.ctrl == chord.ctrl && p.mods.shift == chord.shift &&
           !p.mods.alt;
}

// Takes a press of the chord out of the frame. A chord with Ctrl and Shift is taken only with
// both held, one with Ctrl alone only without Shift, and a bare key only with neither.
bool consume(KeyFrame& keys, const KeyChord& chord) {
    if (chord.key == KeyCode::None) return false;
    for (KeyPress& p : keys.presses) {
        if (p.consumed || !press_is(p, chord)) continue;
        p.consumed = true;
        return true;
    }
    return false;
}

bool pressed(const KeyFrame& keys, KeyCode code) {
    return std::any_of(keys.presses.begin(), keys.presses.end(),
                       [&](const KeyPress& p) { return !p.consumed && p.code == code; });
}

// ---- the commands ----------------------------------------------------------------------------

// The clipboard's commands: their presses are taken in arrival order, whatever the table's.
constexpr CommandId CLIPBOARD_COMMANDS[] = {
    CommandId::Copy,
    CommandId::CopyMerged,
    CommandId::Cut,
    CommandId::Paste,
};

bool is_clipboard(CommandId id) {
    return std::find(std::begin(CLIPBOARD_COMMANDS), std::end(CLIPBOARD_COMMANDS), id) !=
           std::end(CLIPBOARD_COMMANDS);
}

// The command whose chord is the press, if one is.
std::optional<CommandId> command_of(const KeyPress& p) {
    for (const Command& c : all_commands()) {
        for (const KeyChord& chord : c.keys) {
            if (chord.key != KeyCode::None && press_is(p, chord)) return c.id;
        }
    }
    return std::nullopt;
}

// Whether the frame holds a press of one of the command's chords, taken out or not.
bool asked_for(const KeyFrame& keys, const Command& c) {
    return std::any_of(keys.presses.begin(), keys.presses.end(),
                       [&](const KeyPress& p) { return command_of(p) == c.id; });
}

// The other command holding the Ctrl+Shift twin of one of the command's Ctrl chords.
const Command* shift_twin(const Command& c) {
    for (const KeyChord& chord : c.keys) {
        if (chord.key == KeyCode::None || !chord.ctrl || chord.shift) continue;
        KeyPress twin;
        twin.code = chord.key;
        twin.mods.ctrl = twin.mods.shift = true;
        if (const std::optional<CommandId> id = command_of(twin); id && *id != c.id)
            return &command(*id);
    }
    return nullptr;
}

// Step 1 for one command: whether it fires, its press then taken out.
bool fires(KeyFrame& keys, const Command& c) {
    if (const Command* twin = shift_twin(c); twin && asked_for(keys, *twin)) return false;
    return std::any_of(c.keys.begin(), c.keys.end(),
                       [&](const KeyChord& k) { return consume(keys, k); });
}

// The first tool, in the table's order, whose letter was pressed without any modifier held.
void tool_letters(App& app, KeyFrame& keys) {
    if (!no_modifier(keys.held)) return;
    for (const ToolFacts& t : all_tool_facts()) {
        if (pressed(keys, key_of(t.letter))) return set_tool(app, t.tool);
    }
}

// "]" wins over "[" in the same frame; one step per frame however many presses came.
void size_keys(App& app, KeyFrame& keys) {
    const bool up = pressed(keys, key_of(']'));
    if (!up && !pressed(keys, key_of('['))) return;
    float& size = active_tool_size(app);
    size = brush_size_step(size, up);
}

// The view rectangle here is the window's usable area, not the canvas panel.
void resolve_fit(App& app, KeyFrame& keys) {
    OpenDrawing& d = *app.drawing;
    if (!d.view)
        d.view = std::make_unique<View>(
            fit_view(std::nullopt, d.document.width, d.document.height, keys.content));
}
void fit_keeping_turn(App& app, KeyFrame& keys) {
    OpenDrawing& d = *app.drawing;
    view_fit_keep_turn(*d.view, d.document.width, d.document.height, keys.content);
}
void actual_size(App& app, KeyFrame&) {
    view_actual_size(*app.drawing->view);
}
void reset_rotation(App& app, KeyFrame&) {
    view_reset_rotation(*app.drawing->view);
}
void toggle_mirror(App& app, KeyFrame&) {
    view_toggle_mirror(*app.drawing->view);
}

// ---- what the keys that are left do ---------------------------------------------------------

// How a row reads its key.
enum class Read : uint8_t {
    Alone,  // the key pressed (the press stays) while no modifier is held
    Frame,  // every frame: the action reads the keys itself
};

struct KeyRow {
    Read read;
    KeyCode key = KeyCode::None;  // the key of a Read::Alone row
    void (*run)(App&, KeyFrame&) = nullptr;
};

constexpr KeyRow alone(KeyCode code, void (*run)(App&, KeyFrame&)) {
    return {Read::Alone, code, run};
}
constexpr KeyRow every_frame(void (*run)(App&, KeyFrame&)) {
    return {Read::Frame, KeyCode::None, run};
}

// In the order they run, after the commands.
constexpr KeyRow KEY_ROWS[] = {
    every_frame(tool_letters),         every_frame(size_keys),
    every_frame(resolve_fit),          alone(key_of('0'), fit_keeping_turn),
    alone(key_of('1'), actual_size),   alone(key_of('R'), reset_rotation),
    alone(key_of('H'), toggle_mirror),
};

bool fires(const KeyRow& row, const KeyFrame& keys) {
    return row.read == Read::Frame || (no_modifier(keys.held) && pressed(keys, row.key));
}

}  // namespace

KeyFrame key_frame_of(std::span<const platform::RawEvent> events) {
    KeyFrame keys;
    for (const auto& e : events) {
        if (const auto* k = std::get_if<platform::Key>(&e); k && k->pressed) {
            keys.presses.push_back({k->code, k->mods, false, k->repeat});
        }
    }
    return keys;
}

std::vector<CommandId> keyboard_commands(KeyFrame& keys) {
    std::vector<CommandId> list;
    for (const Command& c : all_commands()) {
        if (!is_clipboard(c.id) && fires(keys, c)) list.push_back(c.id);
    }
    for (KeyPress& p : keys.presses) {
        if (p.consumed) continue;
        const std::optional<CommandId> id = command_of(p);
        if (!id || !is_clipboard(*id)) continue;
        p.consumed = true;
        if (*id == CommandId::Paste && p.repeat) continue;
        list.push_back(*id);
    }
    return list;
}

float brush_size_step(float s, bool up) {
    const float v = up ? std::max(s * 1.15f, s + 1.0f) : std::min(s / 1.15f, s - 1.0f);
    return std::clamp(v, MIN_TOOL_SIZE, MAX_TOOL_SIZE);
}

void run_shortcuts(App& app, KeyFrame& keys) {
    // While the save-changes question is up only its own keys work.
    if (app.close_question_open || !app.drawing) return;
    for (const CommandId id : keyboard_commands(keys)) {
        if (!app.drawing) return;
        if (id == CommandId::Paste) {
            if (keys.time - workspace(app).last_paste_time < PASTE_GUARD_SECONDS) continue;
            workspace(app).last_paste_time = keys.time;
        }
        run_command(app, id, keys.time);
    }
    for (const KeyRow& row : KEY_ROWS) {
        if (!app.drawing) return;
        if (fires(row, keys)) row.run(app, keys);
    }
}

void handle_keyboard(App& app, platform::WindowShell& shell, FrameEvents events) {
    if (!app.drawing) return;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput) return;  // a text field keeps every key
    KeyFrame keys = key_frame_of(events);
    keys.held = {io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
    keys.time = shell.time();
    keys.content = content_rect();
    run_shortcuts(app, keys);
}

}  // namespace ivelorn
