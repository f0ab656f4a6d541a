/*
 * Checks the command table from three sides: the labels built from its key chords, the absence of
 * doubled chords, and the effect of pressing each chord. The last test walks the whole table,
 * finds the case for a command, builds a new App for each chord, prepares it so that the effect is
 * still missing, sends one press through run_shortcuts and looks for the effect. Clipboard
 * commands are seen through a fake that logs its calls in one static list, so the fake is
 * installed anew before each press.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "app/app.h"
#include "app/documents_test_util.h"
#include "app/layer_actions.h"
#include "app/painted_app_test_util.h"
#include "app/shortcuts.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

using platform::KeyCode;

// A letter's KeyCode equals its character value, so key('B') is code 66.
constexpr KeyCode key(char c) {
    return static_cast<KeyCode>(uint16_t(c));
}

TEST(CommandTable, KeyLabelsComeFromTheChords) {
    const std::pair<CommandId, const char*> labels[] = {
        {CommandId::Undo, "Ctrl+Z"},           {CommandId::Redo, "Ctrl+Shift+Z"},
        {CommandId::Save, "Ctrl+S"},           {CommandId::SaveAs, "Ctrl+Shift+S"},
        {CommandId::Open, "Ctrl+O"},           {CommandId::Export, "Ctrl+E"},
        {CommandId::NewLayer, "Ctrl+Shift+N"}, {CommandId::HideInterface, "Tab"},
        {CommandId::ClearSelection, "Delete"},
    };
    for (const auto& [id, label] : labels) {
        EXPECT_EQ(command_key_label(id), label) << command(id).label;
    }
    // A command without a chord has no label at all, which is not the same as an empty one.
    EXPECT_EQ(command_key_label(CommandId::MergeDown), std::nullopt);
    EXPECT_EQ(key_label({key('B')}), "B");
    EXPECT_EQ(key_label({KeyCode::Backspace}), "Backspace");
    EXPECT_EQ(key_label({KeyCode::F12, true, false}), "Ctrl+F12");
}

TEST(CommandTable, NoTwoCommandsShareAChord) {
    std::set<std::tuple<KeyCode, bool, bool>> seen;
    for (const Command& c : all_commands()) {
        // Addresses are compared, so an equal copy returned from elsewhere would fail too.
        ASSERT_EQ(&command(c.id), &c);  // indexed by id
        for (const KeyChord& k : c.keys) {
            // Unused slots hold None; without this skip the second empty slot would count as a
            // clash with the first.
            if (k.key == KeyCode::None) continue;
            // The modifiers are part of the key: Ctrl+Z and Ctrl+Shift+Z share a letter but are
            // two entries.
            EXPECT_TRUE(seen.insert({k.key, k.ctrl, k.shift}).second) << key_label(k);
        }
    }
}

// What the fake clipboard was asked: "offer" (a copy) or "request" (a paste).
std::vector<std::string>& clipboard_calls() {
    static std::vector<std::string> calls;
    return calls;
}

void fake_clipboard(App& app) {
    clipboard_calls().clear();
    workspace(app).clipboard.offer = [](std::vector<platform::ClipboardFormat>) {
        clipboard_calls().push_back("offer");
        // Cut goes on to clear the layer after this answer, so an empty optional means the offer
        // went through.
        return std::optional<std::string>();
    };
    workspace(app).clipboard.request = [](std::vector<std::string>) {
        clipboard_calls().push_back("request");
    };
}

bool asked_clipboard(const char* what) {
    // The whole list is compared, so a second call or one of the other kind fails as well.
    return clipboard_calls() == std::vector<std::string>{what};
}

// Every chord of every command in the table, pressed, does what the command does; a command with
// a chord and no case here fails, so that a new chord comes with a check that it works.
TEST(CommandTable, EachChordRunsItsCommand) {
    struct Case {
        CommandId id;
        // Plain function pointers take only lambdas without captures, so a check reaches the
        // clipboard log through the static list.
        void (*prepare)(App&);
        bool (*ran)(const App&);
    };
    const auto nothing = [](App&) {};
    const auto add_layer = [](App& app) { layer_action(app, LayerAction::AddLayer); };
    // A drawing starts at revision 1, so any counted change takes it above that.
    const auto counted = [](const App& app) { return app.drawing->revision > 1; };
    // Set up before the cases run, because the Save case builds its path from config_dir().
    test::TempConfigDir tmp;
    const Case cases[] = {
        {CommandId::Undo, add_layer,
         [](const App& app) { return app.drawing->document.layers.size() == 1; }},
        {CommandId::Redo,
         [](App& app) {
             layer_action(app, LayerAction::AddLayer);
             undo(app, 0);
         },
         [](const App& app) { return app.drawing->document.layers.size() == 2; }},
        {CommandId::SaveAs, nothing,
         [](const App& app) { return app.pending_dialog.kind == FileDialogKind::SaveAs; }},
        {CommandId::Save, [](App& app) { app.drawing->path = config_dir() / "saved.ivelorn"; },
         [](const App& app) { return !app.save_receivers.empty(); }},
        {CommandId::Open, nothing,
         [](const App& app) { return app.pending_dialog.kind == FileDialogKind::Open; }},
        {CommandId::Export, nothing,
         [](const App& app) { return app.pending_dialog.kind == FileDialogKind::Export; }},
        {CommandId::NewLayer, nothing,
         [](const App& app) { return app.drawing->document.layers.size() == 2; }},
        {CommandId::InvertSelection, nothing, counted},
        {CommandId::SelectAll, nothing, counted},
        {CommandId::Deselect, [](App& app) { run_command(app, CommandId::SelectAll); },
         [](const App& app) { return !app.drawing->document.selection; }},
        {CommandId::ClearSelection, nothing,
         [](const App& app) { return app.drawing->document.layers[0].tiles.empty(); }},
        {CommandId::TransformTool, nothing,
         [](const App& app) { return app.drawing->transform != nullptr; }},
        {CommandId::HideInterface, nothing, [](const App& app) { return app.ui_hidden; }},
        {CommandId::Copy, fake_clipboard, [](const App&) { return asked_clipboard("offer"); }},
        {CommandId::CopyMerged, fake_clipboard,
         [](const App&) { return asked_clipboard("offer"); }},
        {CommandId::Cut, fake_clipboard,
         [](const App& app) {
             return asked_clipboard("offer") && app.drawing->document.layers[0].tiles.empty();
         }},
        {CommandId::Paste, fake_clipboard, [](const App&) { return asked_clipboard("request"); }},
    };
    for (const Command& c : all_commands()) {
        if (c.keys[0].key == KeyCode::None) continue;
        const Case* found = nullptr;
        for (const Case& k : cases) {
            if (k.id == c.id) found = &k;
        }
        if (!found) {
            ADD_FAILURE() << "no case for the chord of \"" << c.label << "\"";
            continue;
        }
        for (const KeyChord& chord : c.keys) {
            if (chord.key == KeyCode::None) continue;
            SCOPED_TRACE(key_label(chord));
            // Each chord gets its own App, so a second chord of a command can't pass on the effect
            // of the first.
            App app = test::app_with_painted_layer();
            found->prepare(app);
            // If the effect were already there, the check after the press would pass even for a
            // dead key.
            ASSERT_FALSE(found->ran(app));
            KeyFrame keys;
            KeyPress p;
            p.code = chord.key;
            p.mods.ctrl = chord.ctrl;
            p.mods.shift = chord.shift;
            keys.presses = {p};
            keys.held = p.mods;
            run_shortcuts(app, keys);
            EXPECT_TRUE(keys.presses[0].consumed);
            EXPECT_TRUE(found->ran(app));
            // Save leaves a write in flight; it is waited for before the App and, later, the
            // folder go away.
            test::settle_saves(app, 0);
        }
    }
}

}  // namespace
}  // namespace ivelorn
