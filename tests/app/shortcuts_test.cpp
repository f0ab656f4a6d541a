/*
 * Drives the shortcut handling with hand-built frames of key presses and checks what changed in
 * the App and which presses were marked as consumed. Most tests go through run_shortcuts, which
 * acts on the App; two call keyboard_commands directly, which returns the list of commands and
 * needs no App. Both write the consumed flags into the frame passed in, so a frame is kept in a
 * variable and inspected after the call. Frames run one after another in a test share the same
 * App, so later expectations depend on the state that earlier frames left.
 */
#include "app/shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/app.h"
#include "app/command_table.h"
#include "app/layer_actions.h"
#include "app/workspace/tools/tool_settings.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

using platform::KeyCode;

// The character is cast straight to a KeyCode, so letters are given in upper case. Keys without a
// character here, such as Tab or Delete, are built by setting the code by hand.
KeyPress press(char c, bool ctrl = false, bool shift = false) {
    KeyPress p;
    p.code = static_cast<KeyCode>(uint16_t(c));
    p.mods.ctrl = ctrl;
    p.mods.shift = shift;
    return p;
}

// The held modifiers are separate from the modifiers inside each press and neither is derived from
// the other, so a test that needs both must state both. The time is left at its default, and the
// content rectangle is what the fitted zoom in ViewKeys is worked out from.
KeyFrame frame(std::vector<KeyPress> presses, platform::Modifiers held = {}) {
    KeyFrame k;
    k.presses = std::move(presses);
    k.held = held;
    k.content = {0, 0, 1280, 820};
    return k;
}

// The drawing starts without a view; the first run_shortcuts call that gets through creates it.
App app_with_drawing() {
    App app;
    app.drawing = open_drawing_new(document_new(1000, 800), std::nullopt);
    return app;
}

TEST(Shortcuts, CtrlShiftZRedoesOnceAndDoesNotUndo) {
    App app = app_with_drawing();
    layer_action(app, LayerAction::AddLayer);
    layer_action(app, LayerAction::AddLayer);
    // Two added layers give two undo steps, and this undo moves one across, leaving one on each
    // stack. A redo alone then gives 0 and 2, while a redo followed by an undo would put the step
    // back on the redo stack.
    undo(app, 0);
    ASSERT_EQ(app.drawing->redo_stack.size(), 1u);
    platform::Modifiers cs{true, true, false, false};
    KeyFrame k = frame({press('Z', true, true)}, cs);
    run_shortcuts(app, k);
    EXPECT_EQ(app.drawing->redo_stack.size(), 0u);
    EXPECT_EQ(app.drawing->undo_stack.size(), 2u);
    KeyFrame z = frame({press('Z', true)}, {true, false, false, false});
    run_shortcuts(app, z);
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    KeyFrame y = frame({press('Y', true)}, {true, false, false, false});
    run_shortcuts(app, y);
    EXPECT_EQ(app.drawing->undo_stack.size(), 2u);
}

TEST(Shortcuts, NoDrawingNoShortcut) {
    App app;
    KeyFrame k = frame({press('E')});
    run_shortcuts(app, k);
    // Brush is the tool a new App starts with, so finding it here means the press changed nothing.
    EXPECT_EQ(workspace(app).tool, Tool::Brush);
}

// Behind the save-changes question nothing acts: not Tab, not a new layer, not Save, not a tool.
TEST(Shortcuts, NoneActBehindTheSaveChangesQuestion) {
    App app = app_with_drawing();
    app.drawing->modified = true;
    app.close_question_open = true;
    KeyPress tab;
    tab.code = KeyCode::Tab;
    KeyFrame k = frame({tab, press('N', true, true), press('S', true), press('E'), press('1')});
    run_shortcuts(app, k);
    EXPECT_FALSE(app.ui_hidden);
    EXPECT_EQ(app.drawing->document.layers.size(), 1u);
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::None);
    EXPECT_EQ(workspace(app).tool, Tool::Brush);
    // Even the initial fit is held back: without the question, a frame with no presses at all
    // would have created the view.
    EXPECT_FALSE(app.drawing->view);
    EXPECT_TRUE(std::none_of(k.presses.begin(), k.presses.end(),
                             [](const KeyPress& p) { return p.consumed; }));
}

TEST(Shortcuts, ToolLettersFollowTheTableOrderAndNeedNoModifier) {
    App app = app_with_drawing();
    // Starting away from the default Brush makes the switch to it visible.
    workspace(app).tool = Tool::Fill;
    KeyFrame k = frame({press('E'), press('B')});
    run_shortcuts(app, k);
    EXPECT_EQ(workspace(app).tool, Tool::Brush);
    KeyFrame shifted = frame({press('E', false, true)}, {false, true, false, false});
    run_shortcuts(app, shifted);
    EXPECT_EQ(workspace(app).tool, Tool::Brush);
    KeyFrame u = frame({press('U')});
    run_shortcuts(app, u);
    EXPECT_EQ(workspace(app).tool, Tool::Retouch);
    // Tested from Retouch because a B that ignored Shift would switch to Brush, which could not be
    // seen if Brush were already active.
    KeyFrame shift_b = frame({press('B', false, true)}, {false, true, false, false});
    run_shortcuts(app, shift_b);
    EXPECT_EQ(workspace(app).tool, Tool::Retouch);
}

// The cases cover both ends and both step sizes: 5 moves by 1, where 15 percent would be only
// 0.75, 100 moves by 15, and 900 + 135 = 1035 stops at 1000. Stepping down from 1 stays at 1.
TEST(Shortcuts, BrushSizeSteps) {
    const struct {
        float from;
        bool up;
        float to;
    } cases[] = {{1, false, 1}, {5, false, 4}, {5, true, 6}, {100, true, 115}, {900, true, 1000}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(brush_size_step(c.from, c.up), c.to) << c.from;
    App app = app_with_drawing();
    workspace(app).tool = Tool::Fill;
    // Taken after the tool is set, since it refers to the size of the tool active at that moment.
    // Being a reference, it also shows the value after the run.
    float& size = active_tool_size(app);
    size = 5;
    // Applying each press in turn would give 5, 4, 3, 4, so a result of 6 proves a single step up
    // from 5.
    KeyFrame k = frame({press('['), press('['), press(']')});
    run_shortcuts(app, k);
    EXPECT_FLOAT_EQ(size, 6);  // "]" wins, one step per frame
}

TEST(Shortcuts, SelectionRowsAndCtrlTTakeTheirPresses) {
    App app = app_with_drawing();
    KeyPress del;
    del.code = KeyCode::Delete;
    KeyPress back;
    back.code = KeyCode::Backspace;
    KeyFrame k = frame(
        {press('I', true, true), press('A', true), press('D', true), del, back, press('T', true)},
        {true, false, false, false});
    run_shortcuts(app, k);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(k.presses[i].consumed) << i;
    EXPECT_FALSE(k.presses[4].consumed);  // Backspace only when no Delete came
    // Ctrl+T is consumed even though the layer is still empty, so the press cannot fall through to
    // a later shortcut.
    EXPECT_TRUE(k.presses[5].consumed);
    // Ctrl+T lifts the layer once it has something to transform.
    layer_tile_mut(app.drawing->document.layers[0], 0, 0).px[3] = 255;
    KeyFrame t = frame({press('T', true)}, {true, false, false, false});
    run_shortcuts(app, t);
    EXPECT_EQ(workspace(app).tool, Tool::Transform);
    // The earlier frame received copies of the presses, so this one is still unconsumed and can be
    // used again.
    KeyFrame b = frame({back});
    run_shortcuts(app, b);
    EXPECT_TRUE(b.presses[0].consumed);
    // Ctrl+Shift+A and Shift+Delete are no shortcuts.
    KeyPress shift_del = del;
    shift_del.mods.shift = true;
    KeyFrame none = frame({press('A', true, true), shift_del}, {true, true, false, false});
    run_shortcuts(app, none);
    EXPECT_FALSE(none.presses[0].consumed);
    EXPECT_FALSE(none.presses[1].consumed);
}

// The order rules of the commands read from the table: a two-chord command fires once, a Ctrl
// chord yields to its Ctrl+Shift twin's command (whichever chord fired it), the table's order
// holds whatever order the keys came in, and the clipboard's commands never yield.
TEST(Shortcuts, CommandsOfAFrame) {
    KeyPress del;
    del.code = KeyCode::Delete;
    KeyPress back;
    back.code = KeyCode::Backspace;
    // Each consumed entry belongs to the press at the same index. A press that loses to another
    // stays unconsumed, which tells it apart from one that was taken.
    const struct {
        const char* what;
        std::vector<KeyPress> presses;
        std::vector<CommandId> commands;
        std::vector<bool> consumed;
    } cases[] = {
        {"redo, not undo",
         {press('Z', true), press('Z', true, true)},
         {CommandId::Redo},
         {false, true}},
        {"Ctrl+Y redoes, not undo",
         {press('Z', true), press('Y', true)},
         {CommandId::Redo},
         {false, true}},
        {"redo once", {press('Z', true, true), press('Y', true)}, {CommandId::Redo}, {true, false}},
        {"save as, not save",
         {press('S', true), press('S', true, true)},
         {CommandId::SaveAs},
         {false, true}},
        {"Delete, else Backspace", {back, del}, {CommandId::ClearSelection}, {false, true}},
        {"the table's order",
         {press('N', true, true), press('Z', true)},
         {CommandId::Undo, CommandId::NewLayer},
         {true, true}},
        {"copy merged and copy",
         {press('C', true, true), press('C', true)},
         {CommandId::CopyMerged, CommandId::Copy},
         {true, true}},
        {"twice, once",
         {press('A', true), press('A', true)},
         {CommandId::SelectAll},
         {true, false}},
    };
    for (const auto& c : cases) {
        // No held modifiers are passed, so the chords must be recognised from the modifiers of
        // each press. The copied presses also keep the flags out of the table.
        KeyFrame k = frame(c.presses);
        EXPECT_EQ(keyboard_commands(k), c.commands) << c.what;
        for (size_t i = 0; i < c.consumed.size(); ++i)
            EXPECT_EQ(k.presses[i].consumed, c.consumed[i]) << c.what << ", press " << i;
    }
}

TEST(Shortcuts, ClipboardKeysInArrivalOrder) {
    KeyPress repeat_v = press('V', true);
    repeat_v.repeat = true;
    KeyFrame k =
        frame({press('C', true), press('V', true), repeat_v, press('X', true),
               press('C', true, true), press('B'), press('V', true, true), press('V', false)});
    const std::vector<CommandId> got = keyboard_commands(k);
    // Eight presses give four commands, in the order the keys came and not in a fixed one: Paste
    // stands before Cut because V was pressed before X.
    const std::vector<CommandId> want = {CommandId::Copy, CommandId::Paste, CommandId::Cut,
                                         CommandId::CopyMerged};
    EXPECT_EQ(got, want);
    // The repeat is taken out too, so no later row sees a V; B, Ctrl+Shift+V and V stay.
    const bool consumed[] = {true, true, true, true, true, false, false, false};
    for (size_t i = 0; i < std::size(consumed); ++i) EXPECT_EQ(k.presses[i].consumed, consumed[i]);
}

// One paste per keystroke: the auto-repeat of a held Ctrl+V never pastes, however long it is
// held; two real pastes closer than the guard paste once.
TEST(Shortcuts, PasteGuard) {
    App app = app_with_drawing();
    const platform::Modifiers ctrl{true, false, false, false};
    KeyPress repeat_v = press('V', true);
    repeat_v.repeat = true;
    // The rows run against one App and carry the last paste time forward, so their order matters.
    // The repeat at 9.0 does not renew the guard, or the paste at 9.2 would be refused. The
    // refused press at 9.5 does not either, so 9.6 is measured from 9.2; in doubles that
    // difference comes out just above 0.4.
    const struct {
        double time;
        bool repeat;
        double last_paste_after;
    } steps[] = {
        {5.0, false, 5.0},  // the first paste always runs (last_paste_time starts at -1)
        {5.3, true, 5.0},   // held: repeats
        {5.5, true, 5.0},   // held past the guard: still no second paste
        {9.0, true, 5.0},  {9.2, false, 9.2},  // released and pressed again
        {9.5, false, 9.2},                     // a real second press within 0.4 s
        {9.6, false, 9.6},                     // exactly 0.4 s after the last paste
    };
    for (const auto& s : steps) {
        KeyFrame k = frame({s.repeat ? repeat_v : press('V', true)}, ctrl);
        k.time = s.time;
        run_shortcuts(app, k);
        // The press is taken even when no paste follows.
        EXPECT_TRUE(k.presses[0].consumed) << s.time;
        EXPECT_DOUBLE_EQ(workspace(app).last_paste_time, s.last_paste_after) << s.time;
        EXPECT_EQ(workspace(app).tool, Tool::Brush) << s.time;  // V never reaches the tool letters
    }
}

TEST(Shortcuts, ViewKeys) {
    App app = app_with_drawing();
    // An empty frame is enough to create the fitted view. The height limits it: 0.945 × 800 = 756,
    // which is 64 less than the 820 of the content, while the width of 945 leaves far more room in
    // 1280.
    KeyFrame fit = frame({});
    run_shortcuts(app, fit);
    ASSERT_TRUE(app.drawing->view);
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, 0.945f);
    app.drawing->view->rotation = 1.0f;
    // The three keys set different parts of the view, so all of them act within one frame.
    KeyFrame keys = frame({press('1'), press('R'), press('H')});
    run_shortcuts(app, keys);
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, 1.0f);
    EXPECT_EQ(app.drawing->view->rotation, 0.0f);
    EXPECT_TRUE(app.drawing->view->mirror);
    // Fitting again restores the zoom from 1.0 but must leave the mirroring as it was.
    KeyFrame zero = frame({press('0')});
    run_shortcuts(app, zero);
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, 0.945f);
    EXPECT_TRUE(app.drawing->view->mirror);
}

}  // namespace
}  // namespace ivelorn

namespace ivelorn {
namespace {

TEST(Shortcuts, NewLayerAndTab) {
    App app;
    app.drawing = open_drawing_new(document_new(100, 100), std::nullopt);
    KeyPress n;
    n.code = static_cast<platform::KeyCode>(uint16_t('N'));
    // Only the press carries the modifiers; the frame's held state stays at its default, and the
    // chord must still work.
    n.mods.ctrl = n.mods.shift = true;
    KeyPress tab;
    tab.code = platform::KeyCode::Tab;
    KeyFrame k;
    k.presses = {n, tab};
    k.content = {0, 0, 1280, 820};
    run_shortcuts(app, k);
    // A new document has one layer, so two means the command ran exactly once, in the same frame
    // in which Tab hid the interface.
    EXPECT_EQ(app.drawing->document.layers.size(), 2u);
    EXPECT_TRUE(app.ui_hidden);
}

}  // namespace
}  // namespace ivelorn
