// The commands of the program, one row each: what menus, toolbar and panel buttons, the keyboard
// and the QA runner name by id. A row holds the label the program shows for it (a translation
// key), its key chords, what it does and when its button is greyed out. Key labels (Ctrl+S)
// are made from the chords, so that a shortcut and the label beside a menu row never disagree.
//
// run_command never looks at `enabled`: a command that cannot apply refuses inside (a live stroke,
// pending work, a condition of its own), whichever way it came.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/raw_input.h"

namespace ivelorn {

struct App;

enum class CommandId : uint8_t {
    Undo,
    Redo,
    SaveAs,
    Save,
    Open,
    Export,
    NewLayer,
    InvertSelection,
    SelectAll,
    Deselect,
    ClearSelection,
    TransformTool,
    HideInterface,
    Copy,
    CopyMerged,
    Cut,
    Paste,
    Duplicate,
    MergeDown,
    MoveUp,
    MoveDown,
    ClearLayer,
    DeleteLayer,
    SelectLayerContent,
    GrowSelection,
    ShrinkSelection,
    FeatherSelection,
    FillSelection,
    NewCanvas,
    Flipbook,
    ReferenceImage,
    CanvasSize,
    CropToSelection,
    RotateClockwise,
    RotateCounterClockwise,
    FlipHorizontal,
    FlipVertical,
    Flatten,
    TransparentBackground,
    Gallery,
};

// The key of a printable character: an upper-case letter, a digit or a punctuation key.
constexpr platform::KeyCode key_of(char c) {
    return static_cast<platform::KeyCode>(static_cast<uint16_t>(c));
}

// A key with exactly these modifiers (Alt never): Ctrl, Ctrl+Shift, or none.
struct KeyChord {
    platform::KeyCode key = platform::KeyCode::None;
    bool ctrl = false;
    bool shift = false;
};

struct CommandArgs {
    double ui_time = 0.0;           // for the toasts a command shows
    std::optional<int32_t> amount;  // pixels of grow, shrink and feather; none: the button's
};

struct Command {
    CommandId id;
    std::string_view label;  // the translation key, as menus, tooltips and buttons show it
    // The second chord is tried only when the first did not fire; None: no (further) chord.
    std::array<KeyChord, 2> keys{};
    void (*run)(App&, const CommandArgs&) = nullptr;
    bool (*enabled)(const App&) = nullptr;  // none: always
};

// Every command, in CommandId order.
std::span<const Command> all_commands();
const Command& command(CommandId id);

// Whether the command's button is shown active now.
bool command_enabled(const App& app, CommandId id);
void run_command(App& app, CommandId id, double ui_time = 0.0,
                 std::optional<int32_t> amount = std::nullopt);

// The chord as menus and tooltips write it: Ctrl+Shift+S, Tab, Delete, B.
std::string key_label(KeyChord chord);
// The label of the command's first chord; none for a command without one.
std::optional<std::string> command_key_label(CommandId id);

// Undo and redo for every way in (toolbar, shortcuts, QA): a pending transform or adjustment is
// cancelled first; nothing happens during a live stroke; an empty history says so.
void undo(App& app, double ui_time);
void redo(App& app);

}  // namespace ivelorn
