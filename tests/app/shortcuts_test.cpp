#include "app/shortcuts.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/layer_actions.h"

namespace ivelorn {
namespace {

using platform::KeyCode;

KeyPress press(char c, bool ctrl = false, bool shift = false) {
    KeyPress p;
    p.code = static_cast<KeyCode>(uint16_t(c));
    p.mods.ctrl = ctrl;
    p.mods.shift = shift;
    return p;
}

KeyFrame frame(std::vector<KeyPress> presses, platform::Modifiers held = {}) {
    KeyFrame k;
    k.presses = std::move(presses);
    k.held = held;
    k.content = {0, 0, 1280, 820};
    return k;
}

App app_with_drawing() {
    App app;
    app.drawing = open_drawing_new(document_new(1000, 800), std::nullopt);
    return app;
}

TEST(Shortcuts, CtrlShiftZRedoesOnceAndDoesNotUndo) {
    App app = app_with_drawing();
    layer_action(app, LayerAction::AddLayer);
    layer_action(app, LayerAction::AddLayer);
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
    EXPECT_EQ(app.tool, Tool::Brush);
}

TEST(Shortcuts, ToolLettersFollowTheTableOrderAndNeedNoModifier) {
    App app = app_with_drawing();
    app.tool = Tool::Fill;
    KeyFrame k = frame({press('E'), press('B')});
    run_shortcuts(app, k);
    EXPECT_EQ(app.tool, Tool::Brush);
    KeyFrame shifted = frame({press('E', false, true)}, {false, true, false, false});
    run_shortcuts(app, shifted);
    EXPECT_EQ(app.tool, Tool::Brush);
    KeyFrame u = frame({press('U')});
    run_shortcuts(app, u);
    EXPECT_EQ(app.tool, Tool::Retouch);
}

TEST(Shortcuts, BrushSizeSteps) {
    const struct {
        float from;
        bool up;
        float to;
    } cases[] = {{1, false, 1}, {5, false, 4}, {5, true, 6}, {100, true, 115}, {900, true, 1000}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(brush_size_step(c.from, c.up), c.to) << c.from;
    App app = app_with_drawing();
    app.tool = Tool::Fill;
    float& size = active_tool_size(app);
    size = 5;
    KeyFrame k = frame({press('['), press('['), press(']')});
    run_shortcuts(app, k);
    EXPECT_FLOAT_EQ(size, 6);  // "]" wins, one step per frame
}

TEST(Shortcuts, ViewKeys) {
    App app = app_with_drawing();
    KeyFrame fit = frame({});
    run_shortcuts(app, fit);
    ASSERT_TRUE(app.drawing->view);
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, 0.945f);
    app.drawing->view->rotation = 1.0f;
    KeyFrame keys = frame({press('1'), press('R'), press('H')});
    run_shortcuts(app, keys);
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, 1.0f);
    EXPECT_EQ(app.drawing->view->rotation, 0.0f);
    EXPECT_TRUE(app.drawing->view->mirror);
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
    n.mods.ctrl = n.mods.shift = true;
    KeyPress tab;
    tab.code = platform::KeyCode::Tab;
    KeyFrame k;
    k.presses = {n, tab};
    k.content = {0, 0, 1280, 820};
    run_shortcuts(app, k);
    EXPECT_EQ(app.drawing->document.layers.size(), 2u);
    EXPECT_TRUE(app.ui_hidden);
}

}  // namespace
}  // namespace ivelorn
