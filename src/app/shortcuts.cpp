// Keyboard shortcuts: one table of rows, run in order each frame (undo and redo, the file
// commands, a new layer, the selection commands, Ctrl+T, copy, cut and paste, Tab, the tool
// letters, the brush-size keys, then a pending view fit and the view keys). A command's row takes
// its chords from the command table (command_table.h). Shift variants come before the same key
// without Shift.
#include "app/shortcuts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "app/app.h"
#include "app/command_table.h"
#include "app/frame_steps.h"
#include "app/layer_actions.h"
#include "app/layout.h"
#include "app/workspace/selection_commands.h"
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

// ---- the actions ------------------------------------------------------------------------------

void run_selection(App& app, SelectionCommand code, const KeyFrame& keys) {
    selection_command(app, static_cast<uint32_t>(code), 0, keys.time);
}

// The clipboard commands and their chords; the first whose chord matches a press is taken.
struct ClipboardKey {
    CommandId id;
    SelectionCommand code;
};
constexpr ClipboardKey CLIPBOARD_KEYS[] = {
    {CommandId::CopyMerged, SelectionCommand::CopyMerged},
    {CommandId::Copy, SelectionCommand::Copy},
    {CommandId::Cut, SelectionCommand::Cut},
    {CommandId::Paste, SelectionCommand::Paste},
};

// The clipboard command of a press, if it has one.
std::optional<SelectionCommand> clipboard_command(const KeyPress& p) {
    for (const ClipboardKey& k : CLIPBOARD_KEYS) {
        if (press_is(p, command(k.id).keys[0])) return k.code;
    }
    return std::nullopt;
}

void clipboard_keys(App& app, KeyFrame& keys) {
    for (const SelectionCommand code : clipboard_commands(keys)) {
        if (code == SelectionCommand::Paste) {
            if (keys.time - workspace(app).last_paste_time < PASTE_GUARD_SECONDS) continue;
            workspace(app).last_paste_time = keys.time;
        }
        run_selection(app, code, keys);
    }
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

// ---- the table --------------------------------------------------------------------------------

// How a row reads its key.
enum class Read : uint8_t {
    Command,  // the command's chords, tried in order; the press is taken out of the frame
    Alone,    // the key pressed (the press stays) while no modifier is held
    Frame,    // every frame: the action reads (and may take out) the keys itself
};

struct Shortcut {
    Read read;
    CommandId command = CommandId::Undo;  // the command of a Read::Command row
    KeyCode key = KeyCode::None;          // the key of a Read::Alone row
    void (*run)(App&, KeyFrame&) = nullptr;
    bool otherwise = false;  // tried only when no row of its chain fired (the rows just above it,
                             // back to the first without `otherwise`)
};
constexpr bool OTHERWISE = true;

constexpr Shortcut chorded(CommandId id, bool otherwise = false) {
    return {Read::Command, id, KeyCode::None, nullptr, otherwise};
}
constexpr Shortcut alone(KeyCode code, void (*run)(App&, KeyFrame&)) {
    return {Read::Alone, CommandId::Undo, code, run};
}
constexpr Shortcut every_frame(void (*run)(App&, KeyFrame&)) {
    return {Read::Frame, CommandId::Undo, KeyCode::None, run};
}

// In the order they run.
constexpr Shortcut SHORTCUTS[] = {
    chorded(CommandId::Redo),  // Ctrl+Shift+Z, else Ctrl+Y
    chorded(CommandId::Undo, OTHERWISE),
    chorded(CommandId::SaveAs),
    chorded(CommandId::Save, OTHERWISE),
    chorded(CommandId::Open),
    chorded(CommandId::Export),
    chorded(CommandId::NewLayer),
    chorded(CommandId::InvertSelection),
    chorded(CommandId::SelectAll),
    chorded(CommandId::Deselect),
    chorded(CommandId::ClearSelection),  // Delete, else Backspace
    chorded(CommandId::TransformTool),
    every_frame(clipboard_keys),
    chorded(CommandId::HideInterface),
    every_frame(tool_letters),
    every_frame(size_keys),
    every_frame(resolve_fit),
    alone(key_of('0'), fit_keeping_turn),
    alone(key_of('1'), actual_size),
    alone(key_of('R'), reset_rotation),
    alone(key_of('H'), toggle_mirror),
};

bool fires(const Shortcut& row, KeyFrame& keys) {
    switch (row.read) {
        case Read::Command: {
            const auto& chords = command(row.command).keys;
            return std::any_of(chords.begin(), chords.end(),
                               [&](const KeyChord& k) { return consume(keys, k); });
        }
        case Read::Alone:
            return no_modifier(keys.held) && pressed(keys, row.key);
        case Read::Frame:
            return true;
    }
    return false;
}

void run_row(App& app, const Shortcut& row, KeyFrame& keys) {
    if (row.read == Read::Command) {
        run_command(app, row.command, keys.time);
    } else {
        row.run(app, keys);
    }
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

std::vector<SelectionCommand> clipboard_commands(KeyFrame& keys) {
    std::vector<SelectionCommand> list;
    for (KeyPress& p : keys.presses) {
        if (p.consumed) continue;
        const std::optional<SelectionCommand> code = clipboard_command(p);
        if (!code) continue;
        p.consumed = true;
        if (code == SelectionCommand::Paste && p.repeat) continue;
        list.push_back(*code);
    }
    return list;
}

float brush_size_step(float s, bool up) {
    const float v = up ? std::max(s * 1.15f, s + 1.0f) : std::min(s / 1.15f, s - 1.0f);
    return std::clamp(v, MIN_TOOL_SIZE, MAX_TOOL_SIZE);
}

void run_shortcuts(App& app, KeyFrame& keys) {
    // While the save-changes question is up only its own keys work.
    if (app.close_question_open) return;
    bool chain_fired = false;
    for (const Shortcut& row : SHORTCUTS) {
        if (!app.drawing) return;
        if (!row.otherwise) chain_fired = false;
        if (chain_fired || !fires(row, keys)) continue;
        chain_fired = true;
        run_row(app, row, keys);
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
