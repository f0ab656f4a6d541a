// Keyboard shortcuts: one table of rows, run in order each frame (undo and redo, the file
// commands, a new layer, the selection commands, Ctrl+T, copy, cut and paste, Tab, the tool
// letters, the brush-size keys, then a pending view fit and the view keys). Shift variants come
// before the same key without Shift.
#include "app/shortcuts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "app/app.h"
#include "app/document_commands.h"
#include "app/frame_steps.h"
#include "app/layer_actions.h"
#include "app/layout.h"
#include "app/workspace/selection_commands.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/tool_facts.h"

namespace ivelorn {
namespace {

using platform::KeyCode;

constexpr KeyCode key(char c) {
    return static_cast<KeyCode>(static_cast<uint16_t>(c));
}

bool no_modifier(const platform::Modifiers& m) {
    return !m.ctrl && !m.shift && !m.alt && !m.super;
}

// Takes a press of `code` with exactly Ctrl = ctrl and Shift = shift (and no Alt) out of the frame.
bool consume(KeyFrame& keys, KeyCode code, bool ctrl, bool shift) {
    for (KeyPress& p : keys.presses) {
        if (p.consumed || p.code != code) continue;
        if (p.mods.ctrl != ctrl || p.mods.shift != shift || p.mods.alt) continue;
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

void run_undo(App& app, KeyFrame& keys) {
    undo(app, keys.time);
}
void run_redo(App& app, KeyFrame&) {
    redo(app);
}
void run_save_as(App& app, KeyFrame&) {
    save_as_dialog(app);
}
void run_save(App& app, KeyFrame&) {
    save_drawing(app);
}
void run_open(App& app, KeyFrame&) {
    open_dialog(app);
}
void run_export(App& app, KeyFrame&) {
    export_dialog(app);
}
void add_layer(App& app, KeyFrame&) {
    layer_action(app, LayerAction::AddLayer);
}
void toggle_ui(App& app, KeyFrame&) {
    app.ui_hidden = !app.ui_hidden;
}

void run_selection(App& app, SelectionCommand code, const KeyFrame& keys) {
    selection_command(app, static_cast<uint32_t>(code), 0, keys.time);
}
void invert_selection(App& app, KeyFrame& keys) {
    run_selection(app, SelectionCommand::Invert, keys);
}
void select_all(App& app, KeyFrame& keys) {
    run_selection(app, SelectionCommand::SelectAll, keys);
}
void deselect(App& app, KeyFrame& keys) {
    run_selection(app, SelectionCommand::Deselect, keys);
}
void clear_selection(App& app, KeyFrame& keys) {
    run_selection(app, SelectionCommand::Clear, keys);
}
void transform_tool(App& app, KeyFrame&) {
    set_tool(app, Tool::Transform);
}

// The clipboard command of a Ctrl press (Shift picks the merged copy), if it has one.
std::optional<SelectionCommand> clipboard_command(const KeyPress& p) {
    if (!p.mods.ctrl || p.mods.alt) return std::nullopt;
    if (p.code == key('C')) {
        return p.mods.shift ? SelectionCommand::CopyMerged : SelectionCommand::Copy;
    }
    if (p.mods.shift) return std::nullopt;
    if (p.code == key('X')) return SelectionCommand::Cut;
    if (p.code == key('V')) return SelectionCommand::Paste;
    return std::nullopt;
}

void clipboard_keys(App& app, KeyFrame& keys) {
    for (const SelectionCommand code : clipboard_commands(keys)) {
        if (code == SelectionCommand::Paste) {
            if (keys.time - app.last_paste_time < PASTE_GUARD_SECONDS) continue;
            app.last_paste_time = keys.time;
        }
        run_selection(app, code, keys);
    }
}

// The first tool, in the table's order, whose letter was pressed without any modifier held.
void tool_letters(App& app, KeyFrame& keys) {
    if (!no_modifier(keys.held)) return;
    for (const ToolFacts& t : all_tool_facts()) {
        if (pressed(keys, key(t.letter))) return set_tool(app, t.tool);
    }
}

// "]" wins over "[" in the same frame; one step per frame however many presses came.
void size_keys(App& app, KeyFrame& keys) {
    const bool up = pressed(keys, key(']'));
    if (!up && !pressed(keys, key('['))) return;
    float& size = active_tool_size(app);
    size = brush_size_step(size, up);
}

// The view rectangle here is the window's usable area, not the canvas panel.
void resolve_fit(App& app, KeyFrame& keys) {
    OpenDrawing& d = *app.drawing;
    if (!d.view) d.view = fit_view(std::nullopt, d.document.width, d.document.height, keys.content);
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
    Plain,      // a press without Ctrl or Shift (or Alt), consumed: taken out of the frame
    Ctrl,       // Ctrl + the key without Shift (or Alt), consumed
    CtrlShift,  // Ctrl + Shift + the key (no Alt), consumed
    Alone,      // the key pressed (the press stays) while no modifier is held
    Frame,      // every frame: the action reads (and may take out) the keys itself
};

struct Shortcut {
    Read read;
    KeyCode key;
    void (*run)(App&, KeyFrame&);
    bool otherwise = false;  // tried only when no row of its chain fired (the rows just above it,
                             // back to the first without `otherwise`)
};
constexpr bool OTHERWISE = true;

// In the order they run.
// clang-format off
constexpr Shortcut SHORTCUTS[] = {
    {Read::CtrlShift, key('Z'),           run_redo},
    {Read::Ctrl,      key('Y'),           run_redo, OTHERWISE},
    {Read::Ctrl,      key('Z'),           run_undo, OTHERWISE},
    {Read::CtrlShift, key('S'),           run_save_as},
    {Read::Ctrl,      key('S'),           run_save, OTHERWISE},
    {Read::Ctrl,      key('O'),           run_open},
    {Read::Ctrl,      key('E'),           run_export},
    {Read::CtrlShift, key('N'),           add_layer},
    {Read::CtrlShift, key('I'),           invert_selection},
    {Read::Ctrl,      key('A'),           select_all},
    {Read::Ctrl,      key('D'),           deselect},
    {Read::Plain,     KeyCode::Delete,    clear_selection},
    {Read::Plain,     KeyCode::Backspace, clear_selection, OTHERWISE},
    {Read::Ctrl,      key('T'),           transform_tool},
    {Read::Frame,     KeyCode::None,      clipboard_keys},
    {Read::Plain,     KeyCode::Tab,       toggle_ui},
    {Read::Frame,     KeyCode::None,      tool_letters},
    {Read::Frame,     KeyCode::None,      size_keys},
    {Read::Frame,     KeyCode::None,      resolve_fit},
    {Read::Alone,     key('0'),           fit_keeping_turn},
    {Read::Alone,     key('1'),           actual_size},
    {Read::Alone,     key('R'),           reset_rotation},
    {Read::Alone,     key('H'),           toggle_mirror},
};
// clang-format on

bool fires(const Shortcut& row, KeyFrame& keys) {
    switch (row.read) {
        case Read::Plain:
            return consume(keys, row.key, false, false);
        case Read::Ctrl:
            return consume(keys, row.key, true, false);
        case Read::CtrlShift:
            return consume(keys, row.key, true, true);
        case Read::Alone:
            return no_modifier(keys.held) && pressed(keys, row.key);
        case Read::Frame:
            return true;
    }
    return false;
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
        row.run(app, keys);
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
