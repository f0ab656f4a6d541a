// Keyboard shortcuts: one table of rows, run in order each frame (undo and redo, the file
// commands, a new layer, Tab, the tool letters, the brush-size keys, then a pending view fit and
// the view keys). Shift variants come before the same key without Shift.
#include "app/shortcuts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/app.h"
#include "app/document_commands.h"
#include "app/frame_steps.h"
#include "app/layer_actions.h"
#include "app/workspace/tool_input.h"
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

float to_32nd(float v) {
    return std::round(v * 32.0f) / 32.0f;
}

// ---- the actions ------------------------------------------------------------------------------

void run_undo(App& app, const KeyFrame& keys) {
    undo(app, keys.time);
}
void run_redo(App& app, const KeyFrame&) {
    redo(app);
}
void run_save_as(App& app, const KeyFrame&) {
    save_as_dialog(app);
}
void run_save(App& app, const KeyFrame&) {
    save_drawing(app);
}
void run_open(App& app, const KeyFrame&) {
    open_dialog(app);
}
void run_export(App& app, const KeyFrame&) {
    export_dialog(app);
}
void add_layer(App& app, const KeyFrame&) {
    layer_action(app, LayerAction::AddLayer);
}
void toggle_ui(App& app, const KeyFrame&) {
    app.ui_hidden = !app.ui_hidden;
}

// The first tool, in the table's order, whose letter was pressed without any modifier held.
void tool_letters(App& app, const KeyFrame& keys) {
    if (!no_modifier(keys.held)) return;
    for (const ToolFacts& t : all_tool_facts()) {
        if (pressed(keys, key(t.letter))) return set_tool(app, t.tool);
    }
}

// "]" wins over "[" in the same frame; one step per frame however many presses came.
void size_keys(App& app, const KeyFrame& keys) {
    const bool up = pressed(keys, key(']'));
    if (!up && !pressed(keys, key('['))) return;
    float& size = active_tool_size(app);
    size = brush_size_step(size, up);
}

// The view rectangle here is the window's usable area, not the canvas panel.
void resolve_fit(App& app, const KeyFrame& keys) {
    OpenDrawing& d = *app.drawing;
    if (!d.view) d.view = fit_view(std::nullopt, d.document.width, d.document.height, keys.content);
}
void fit_keeping_turn(App& app, const KeyFrame& keys) {
    OpenDrawing& d = *app.drawing;
    view_fit_keep_turn(*d.view, d.document.width, d.document.height, keys.content);
}
void actual_size(App& app, const KeyFrame&) {
    view_actual_size(*app.drawing->view);
}
void reset_rotation(App& app, const KeyFrame&) {
    view_reset_rotation(*app.drawing->view);
}
void toggle_mirror(App& app, const KeyFrame&) {
    view_toggle_mirror(*app.drawing->view);
}

// ---- the table --------------------------------------------------------------------------------

enum class Read : uint8_t {
    Consumed,  // a press with exactly the row's Ctrl and Shift (and no Alt) is taken out
    Alone,     // a press arrived (it stays) and no modifier is held at the time of the frame
    Frame,     // every frame: the action reads the keys itself
};

struct Shortcut {
    Read read;
    KeyCode key = KeyCode::None;
    bool ctrl = false;
    bool shift = false;
    bool otherwise = false;  // only when no row of its chain (from the last row without) fired
    void (*run)(App&, const KeyFrame&) = nullptr;
};

constexpr Shortcut SHORTCUTS[] = {
    {Read::Consumed, key('Z'), true, true, false, run_redo},
    {Read::Consumed, key('Y'), true, false, true, run_redo},
    {Read::Consumed, key('Z'), true, false, true, run_undo},
    {Read::Consumed, key('S'), true, true, false, run_save_as},
    {Read::Consumed, key('S'), true, false, true, run_save},
    {Read::Consumed, key('O'), true, false, false, run_open},
    {Read::Consumed, key('E'), true, false, false, run_export},
    {Read::Consumed, key('N'), true, true, false, add_layer},
    {Read::Consumed, KeyCode::Tab, false, false, false, toggle_ui},
    {Read::Frame, KeyCode::None, false, false, false, tool_letters},
    {Read::Frame, KeyCode::None, false, false, false, size_keys},
    {Read::Frame, KeyCode::None, false, false, false, resolve_fit},
    {Read::Alone, key('0'), false, false, false, fit_keeping_turn},
    {Read::Alone, key('1'), false, false, false, actual_size},
    {Read::Alone, key('R'), false, false, false, reset_rotation},
    {Read::Alone, key('H'), false, false, false, toggle_mirror},
};

}  // namespace

KeyFrame key_frame_of(std::span<const platform::RawEvent> events) {
    KeyFrame keys;
    for (const auto& e : events) {
        if (const auto* k = std::get_if<platform::Key>(&e); k && k->pressed) {
            keys.presses.push_back({k->code, k->mods, false});
        }
    }
    return keys;
}

float brush_size_step(float s, bool up) {
    const float v = up ? std::max(s * 1.15f, s + 1.0f) : std::min(s / 1.15f, s - 1.0f);
    return std::clamp(v, 1.0f, 1000.0f);
}

void run_shortcuts(App& app, KeyFrame& keys) {
    bool chain_fired = false;
    for (const Shortcut& row : SHORTCUTS) {
        if (!app.drawing) return;
        if (!row.otherwise) chain_fired = false;
        if (chain_fired) continue;
        bool fires = false;
        switch (row.read) {
            case Read::Consumed:
                fires = consume(keys, row.key, row.ctrl, row.shift);
                break;
            case Read::Alone:
                fires = no_modifier(keys.held) && pressed(keys, row.key);
                break;
            case Read::Frame:
                fires = true;
                break;
        }
        if (!fires) continue;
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
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    keys.content = {to_32nd(vp->WorkPos.x), to_32nd(vp->WorkPos.y),
                    to_32nd(vp->WorkPos.x + vp->WorkSize.x),
                    to_32nd(vp->WorkPos.y + vp->WorkSize.y)};
    run_shortcuts(app, keys);
}

}  // namespace ivelorn
