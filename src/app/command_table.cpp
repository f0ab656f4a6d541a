/*
 * Holds the table that ties each command id to its label, key chords, action and button condition,
 * and the small adapters that give every action the same signature. Callers go through
 * run_command, which packs the time and amount into CommandArgs and calls the row's function
 * pointer; command_enabled and the key labels read the same row. Rows are found by using the id as
 * an index, so table order and enum order must match, which is checked at compile time. Undo and
 * redo are implemented here too, because both must first check for a live stroke.
 */
#include "app/command_table.h"

#include <fmt/format.h>

#include "app/app.h"
#include "app/closing.h"
#include "app/document_commands.h"
#include "app/flipbook.h"
#include "app/layer_actions.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/canvas_size_dialog.h"
#include "app/workspace/selection_commands.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

using platform::KeyCode;

// The buttons' amounts for grow, shrink and feather.
constexpr int32_t GROW_PIXELS = 4;
constexpr int32_t FEATHER_PIXELS = 6;

// Pass letters in upper case: key_of casts the character unchanged, so ctrl('s') would name a
// different key code than ctrl('S').
constexpr KeyChord ctrl(char c) {
    return {key_of(c), true, false};
}
constexpr KeyChord ctrl_shift(char c) {
    return {key_of(c), true, true};
}
constexpr KeyChord plain(KeyCode code) {
    return {code, false, false};
}

// ---- what the commands do ---------------------------------------------------------------------

template <LayerAction action>
void run_layer(App& app, const CommandArgs&) {
    // The action is a template argument because a row stores a plain function pointer, which
    // cannot carry a captured value; each action gets its own instantiation.
    layer_action(app, action);
}

template <SelectionCommand code>
void run_selection(App& app, const CommandArgs& a) {
    // The amount is fixed at 0, so one given to run_command has no effect on these rows. Commands
    // that use an amount have their own functions below.
    selection_command(app, static_cast<uint32_t>(code), 0, a.ui_time);
}

template <void (*f)(App&)>
void run_plain(App& app, const CommandArgs&) {
    // Drops the UI time and the amount. An action that needs either, such as undo, needs its own
    // adapter.
    f(app);
}

void run_undo(App& app, const CommandArgs& a) {
    undo(app, a.ui_time);
}
void run_transform_tool(App& app, const CommandArgs&) {
    set_tool(app, Tool::Transform);
}
void run_hide_interface(App& app, const CommandArgs&) {
    app.ui_hidden = !app.ui_hidden;
}
void run_grow(App& app, const CommandArgs& a) {
    // The sign picks the direction: positive grows, negative shrinks. Without an amount this
    // passes 4; an explicit 0 stays 0, since value_or replaces only a missing value.
    selection_command(app, uint32_t(SelectionCommand::GrowShrink), a.amount.value_or(GROW_PIXELS),
                      a.ui_time);
}
void run_shrink(App& app, const CommandArgs& a) {
    // The minus applies to the result of value_or, so the default becomes -4 and an amount of 10
    // becomes -10. Callers pass shrink amounts as positive numbers.
    selection_command(app, uint32_t(SelectionCommand::GrowShrink), -a.amount.value_or(GROW_PIXELS),
                      a.ui_time);
}
void run_feather(App& app, const CommandArgs& a) {
    selection_command(app, uint32_t(SelectionCommand::Feather), a.amount.value_or(FEATHER_PIXELS),
                      a.ui_time);
}
void run_new_canvas(App& app, const CommandArgs&) {
    // Cleared here because request_close_drawing returns early for a modified drawing, leaving the
    // popup as it was while the save question is raised.
    workspace(app).popup = Popup::None;
    request_close_drawing(app);
}
void run_reference_image(App& app, const CommandArgs&) {
    start_file_dialog(app, FileDialogKind::ReferenceImage);
}

// ---- when their buttons are active ------------------------------------------------------------

bool can_undo(const App& app) {
    return app.drawing && !app.drawing->undo_stack.empty();
}
bool can_redo(const App& app) {
    return app.drawing && !app.drawing->redo_stack.empty();
}
bool has_selection(const App& app) {
    return app.drawing && app.drawing->document.selection.has_value();
}
template <LayerAction action>
bool layer_applies(const App& app) {
    // The drawing is tested first because the document is reached through it; with no drawing the
    // button is greyed out. Use the same action here as in the row's run_layer, or the button
    // would reflect another command.
    return app.drawing && layer_action_applies(app.drawing->document, action);
}

// In CommandId order.
// clang-format off
constexpr Command COMMANDS[] = {
    {CommandId::Undo, "Undo", {ctrl('Z')}, run_undo, can_undo},
    {CommandId::Redo, "Redo", {ctrl_shift('Z'), ctrl('Y')}, run_plain<redo>, can_redo},
    {CommandId::SaveAs, "Save as…", {ctrl_shift('S')}, run_plain<save_as_dialog>},
    {CommandId::Save, "Save", {ctrl('S')}, run_plain<save_drawing>},
    {CommandId::Open, "Open…", {ctrl('O')}, run_plain<open_dialog>},
    {CommandId::Export, "Export…", {ctrl('E')}, run_plain<export_dialog>},
    {CommandId::NewLayer, "New layer", {ctrl_shift('N')}, run_layer<LayerAction::AddLayer>},
    {CommandId::InvertSelection, "Invert", {ctrl_shift('I')},
     run_selection<SelectionCommand::Invert>},
    {CommandId::SelectAll, "All", {ctrl('A')}, run_selection<SelectionCommand::SelectAll>},
    {CommandId::Deselect, "Deselect", {ctrl('D')}, run_selection<SelectionCommand::Deselect>,
     has_selection},
    {CommandId::ClearSelection, "Clear", {plain(KeyCode::Delete), plain(KeyCode::Backspace)},
     run_selection<SelectionCommand::Clear>},
    {CommandId::TransformTool, "Transform", {ctrl('T')}, run_transform_tool},
    {CommandId::HideInterface, "Hide interface", {plain(KeyCode::Tab)}, run_hide_interface},
    {CommandId::Copy, "Copy", {ctrl('C')}, run_selection<SelectionCommand::Copy>},
    {CommandId::CopyMerged, "Copy merged", {ctrl_shift('C')},
     run_selection<SelectionCommand::CopyMerged>},
    {CommandId::Cut, "Cut", {ctrl('X')}, run_selection<SelectionCommand::Cut>},
    {CommandId::Paste, "Paste", {ctrl('V')}, run_selection<SelectionCommand::Paste>},
    {CommandId::Duplicate, "Duplicate", {}, run_layer<LayerAction::Duplicate>,
     layer_applies<LayerAction::Duplicate>},
    {CommandId::MergeDown, "Merge down", {}, run_layer<LayerAction::MergeDown>,
     layer_applies<LayerAction::MergeDown>},
    {CommandId::MoveUp, "Move up", {}, run_layer<LayerAction::MoveUp>,
     layer_applies<LayerAction::MoveUp>},
    {CommandId::MoveDown, "Move down", {}, run_layer<LayerAction::MoveDown>,
     layer_applies<LayerAction::MoveDown>},
    {CommandId::ClearLayer, "Clear layer", {}, run_layer<LayerAction::ClearLayer>,
     layer_applies<LayerAction::ClearLayer>},
    {CommandId::DeleteLayer, "Delete layer", {}, run_layer<LayerAction::Delete>,
     layer_applies<LayerAction::Delete>},
    {CommandId::SelectLayerContent, "Select layer content", {},
     run_selection<SelectionCommand::FromLayerAlpha>},
    {CommandId::GrowSelection, "Grow", {}, run_grow, has_selection},
    {CommandId::ShrinkSelection, "Shrink", {}, run_shrink, has_selection},
    {CommandId::FeatherSelection, "Feather", {}, run_feather, has_selection},
    {CommandId::FillSelection, "Fill", {}, run_selection<SelectionCommand::Fill>},
    {CommandId::NewCanvas, "New canvas…", {}, run_new_canvas},
    {CommandId::Flipbook, "Flipbook", {}, run_plain<toggle_flipbook>},
    {CommandId::ReferenceImage, "Reference image…", {}, run_reference_image},
    {CommandId::CanvasSize, "Canvas size…", {}, run_plain<open_canvas_size_dialog>},
    {CommandId::CropToSelection, "Crop to selection", {},
     run_layer<LayerAction::CropToSelection>},
    {CommandId::RotateClockwise, "Rotate 90° clockwise", {},
     run_layer<LayerAction::RotateClockwise>},
    {CommandId::RotateCounterClockwise, "Rotate 90° counter-clockwise", {},
     run_layer<LayerAction::RotateCounterClockwise>},
    {CommandId::FlipHorizontal, "Flip canvas horizontally", {},
     run_layer<LayerAction::FlipHorizontal>},
    {CommandId::FlipVertical, "Flip canvas vertically", {}, run_layer<LayerAction::FlipVertical>},
    {CommandId::Flatten, "Flatten layers", {}, run_layer<LayerAction::Flatten>},
    {CommandId::TransparentBackground, "Transparent background", {},
     run_plain<toggle_transparent_background>},
    {CommandId::Gallery, "Gallery", {}, run_plain<request_close_drawing>},
};
// clang-format on

constexpr bool in_id_order() {
    // Compares each row's id with its position. Swapping the first two rows, for instance, fails
    // at i = 0, where Redo stands in place of Undo.
    for (size_t i = 0; i < std::size(COMMANDS); ++i) {
        if (COMMANDS[i].id != CommandId(i)) return false;
    }
    return true;
}
// A new command therefore needs its row at the same position as its enumerator; a row out of place
// stops the build instead of running the wrong command.
static_assert(in_id_order(), "the table is indexed by CommandId");

std::string key_name(KeyCode code) {
    switch (code) {
        case KeyCode::Tab:
            return "Tab";
        case KeyCode::Delete:
            return "Delete";
        case KeyCode::Backspace:
            return "Backspace";
        case KeyCode::Enter:
            return "Enter";
        case KeyCode::Escape:
            return "Escape";
        case KeyCode::Space:
            return "Space";
        default:
            break;
    }
    const auto n = static_cast<uint16_t>(code);
    // Relies on F1 to F12 having consecutive codes: F5 lies 4 above F1, and adding 1 gives "F5".
    if (n >= uint16_t(KeyCode::F1) && n <= uint16_t(KeyCode::F12)) {
        return fmt::format("F{}", n - uint16_t(KeyCode::F1) + 1);
    }
    // Printable key codes equal their character, so 83 becomes "S". The bounds leave out the
    // space, which would be invisible in a label, and the control code 127. Any other key gets an
    // empty name.
    if (n > ' ' && n < 127) return std::string(1, char(n));
    return {};
}

}  // namespace

std::span<const Command> all_commands() {
    return COMMANDS;
}

const Command& command(CommandId id) {
    // There is no range check: the id must be a declared enumerator, not an arbitrary integer cast
    // to CommandId. The reference points into the constant table and stays valid for the whole
    // run.
    return COMMANDS[static_cast<size_t>(id)];
}

bool command_enabled(const App& app, CommandId id) {
    const Command& c = command(id);
    // A row without a condition holds a null pointer, which must be tested before the call and
    // means the button is active.
    return !c.enabled || c.enabled(app);
}

void run_command(App& app, CommandId id, double ui_time, std::optional<int32_t> amount) {
    CommandArgs args;
    args.ui_time = ui_time;
    args.amount = amount;
    // The condition is not consulted, so the action itself has to cope with a missing drawing or
    // selection.
    command(id).run(app, args);
}

std::string key_label(KeyChord chord) {
    std::string label;
    // The modifier order is fixed, so Redo's first chord always reads "Ctrl+Shift+Z".
    if (chord.ctrl) label += "Ctrl+";
    if (chord.shift) label += "Shift+";
    return label + key_name(chord.key);
}

std::optional<std::string> command_key_label(CommandId id) {
    // Only the first chord is shown: Redo's Ctrl+Y works but never appears in a label. Rows
    // written with {} hold KeyCode::None here and get no label.
    const KeyChord& first = command(id).keys[0];
    if (first.key == KeyCode::None) return std::nullopt;
    return key_label(first);
}

void undo(App& app, double ui_time) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    // Comes before the pending work is looked at, so an undo during a stroke cancels nothing and
    // shows no toast.
    if (stroke_is_live(d)) return;
    if (d.transform || d.adjustment) {
        // Cancelling uses up this undo. The history stays untouched, and a second undo is needed
        // to take back the last committed edit.
        end_transform(app, false);
        end_adjustment(app, false);
        return;
    }
    // A false result means there was no step to take back; the toast counts from ui_time, which is
    // why undo takes a time and redo does not.
    if (!undo_step(d)) set_status_message(app, std::string(tr("Nothing to undo")), ui_time);
}

void redo(App& app) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    // Same guard as in undo: the history must not move under a stroke still being drawn.
    if (stroke_is_live(d)) return;
    redo_step(d);
}

}  // namespace ivelorn
