// Keyboard shortcuts. In this order each frame: undo and redo, the file commands, a new layer,
// Tab, the tool letters, the brush-size keys, then a pending view fit and the view keys. Shift variants are tested before the same key
// without Shift.
#include "app/shortcuts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/app.h"
#include "app/document_commands.h"
#include "app/frame_steps.h"
#include "app/layer_actions.h"
#include "app/layout.h"

namespace ivelorn {
namespace {

using platform::KeyCode;

KeyCode key(char c) {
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

struct ToolLetter {
    char letter;
    Tool tool;
};
constexpr ToolLetter TOOL_LETTERS[] = {
    {'B', Tool::Brush},  {'E', Tool::Eraser},    {'S', Tool::Smudge}, {'G', Tool::Fill},
    {'I', Tool::Picker}, {'V', Tool::Transform}, {'M', Tool::Select}, {'U', Tool::Retouch},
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
    if (!app.drawing) return;
    if (consume(keys, key('Z'), true, true)) {
        redo(app);
    } else if (consume(keys, key('Y'), true, false)) {
        redo(app);
    } else if (consume(keys, key('Z'), true, false)) {
        undo(app, keys.time);
    }
    if (consume(keys, key('S'), true, true)) {
        save_as_dialog(app);
    } else if (consume(keys, key('S'), true, false)) {
        save_drawing(app);
    }
    if (consume(keys, key('O'), true, false)) open_dialog(app);
    if (consume(keys, key('E'), true, false)) export_dialog(app);
    if (!app.drawing) return;
    if (consume(keys, key('N'), true, true)) layer_action(app, LayerAction::AddLayer);
    if (consume(keys, KeyCode::Tab, false, false)) app.ui_hidden = !app.ui_hidden;

    if (no_modifier(keys.held)) {
        for (const ToolLetter& t : TOOL_LETTERS) {
            if (pressed(keys, key(t.letter))) {
                app.tool = t.tool;
                break;
            }
        }
    }
    const bool up = pressed(keys, key(']'));
    if (up || pressed(keys, key('['))) {
        float& size = active_tool_size(app);
        size = brush_size_step(size, up);
    }

    OpenDrawing& d = *app.drawing;
    if (!d.view) d.view = fit_view(std::nullopt, d.document.width, d.document.height, keys.content);
    View& view = *d.view;
    if (!no_modifier(keys.held)) return;
    if (pressed(keys, key('0')))
        view_fit_keep_turn(view, d.document.width, d.document.height, keys.content);
    if (pressed(keys, key('1'))) view_actual_size(view);
    if (pressed(keys, key('R'))) view_reset_rotation(view);
    if (pressed(keys, key('H'))) view_toggle_mirror(view);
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
