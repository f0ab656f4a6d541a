#include <gtest/gtest.h>

#include <set>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/shortcuts.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/tools/tool_facts.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

using platform::RawEvent;

const ViewRect RECT = test::CANVAS_RECT;
constexpr Tool ALL_TOOLS[] = {Tool::Brush,  Tool::Eraser,    Tool::Fill,   Tool::Picker,
                              Tool::Smudge, Tool::Transform, Tool::Select, Tool::Retouch};

using test::button;
using test::moved;

using test::run;

// A 300 x 200 drawing shown in the middle of the view, with paint on its first two tiles so that
// the eraser has something to take away.
App app_with_painted_drawing(Tool tool) {
    App app;
    app.drawing = open_drawing_new(document_new(300, 200), std::nullopt);
    layer_tile_mut(app.drawing->document.layers[0], 0, 0).px.fill(255);
    layer_tile_mut(app.drawing->document.layers[0], 1, 0).px.fill(255);
    workspace(app).tool = tool;
    return app;
}

TEST(ToolFacts, EveryToolHasOneRowWithItsOwnKeyAndWord) {
    std::set<Tool> tools;
    std::set<char> letters;
    std::set<std::string_view> words;
    for (const ToolFacts& f : all_tool_facts()) {
        tools.insert(f.tool);
        letters.insert(f.letter);
        words.insert(f.qa_name);
        EXPECT_EQ(&tool_facts(f.tool), &f);
        // What the tool does not have of its own comes from a preset.
        EXPECT_TRUE(f.preset || (f.round && f.size && f.opacity)) << f.qa_name;
    }
    EXPECT_EQ(tools.size(), std::size(ALL_TOOLS));
    EXPECT_EQ(letters.size(), std::size(ALL_TOOLS));
    EXPECT_EQ(words.size(), std::size(ALL_TOOLS));
    EXPECT_EQ(all_tool_facts().size(), std::size(ALL_TOOLS));
}

// What the toolbar, the brushes sheet, the loupe, QuickShape and the options bar read of each tool.
TEST(ToolFacts, InterfaceFactsByTool) {
    const struct {
        Tool tool;
        std::string_view label;
        Icon icon;
        std::string_view sheet_anchor;
        bool erases, shows_loupe, quickshape, has_options;
    } cases[] = {
        {Tool::Brush, "Brush", Icon::Pen, "brush", false, false, true, false},
        {Tool::Eraser, "Eraser", Icon::Eraser, "eraser", true, false, true, false},
        {Tool::Fill, "Fill", Icon::Fill, "", false, false, false, true},
        {Tool::Picker, "Eyedropper", Icon::Eyedropper, "", false, true, false, false},
        {Tool::Smudge, "Smudge", Icon::Blur, "", false, false, false, false},
        {Tool::Transform, "Transform", Icon::Move, "", false, false, false, false},
        {Tool::Select, "Select", Icon::Select, "", false, false, false, true},
        {Tool::Retouch, "Blur & liquify", Icon::Mosaic, "", false, false, false, true},
    };
    static_assert(std::size(cases) == std::size(ALL_TOOLS));
    for (const auto& c : cases) {
        const ToolFacts& f = tool_facts(c.tool);
        SCOPED_TRACE(f.qa_name);
        EXPECT_EQ(f.label, c.label);
        EXPECT_EQ(f.icon, c.icon);
        EXPECT_EQ(f.sheet_anchor, c.sheet_anchor);
        EXPECT_EQ(f.erases, c.erases);
        EXPECT_EQ(f.shows_loupe, c.shows_loupe);
        EXPECT_EQ(f.quickshape, c.quickshape);
        EXPECT_EQ(f.options_body != OptionsBody::None, c.has_options);
    }
}

// One scripted press, drag and release per tool: what each leaves on the undo stack, what is
// live in between, and whether the drawing counts a change.
TEST(ToolGesture, PressDragReleaseByTool) {
    const struct {
        Tool tool;
        FillMode fill_mode;
        bool taken;              // the press is owned by the mouse
        size_t undo_while_held;  // undo snapshots between press and release
        bool live;               // a stroke is live after the drag
        size_t undo_after;       // undo snapshots after the release
        bool changed;            // modified set and revision counted once
        // The revision after the release when it differs from what `changed` says: a selection
        // counts a revision without marking the drawing modified.
        std::optional<uint64_t> revision = std::nullopt;
    } cases[] = {
        {Tool::Brush, FillMode::Bucket, true, 1, true, 1, true},
        {Tool::Eraser, FillMode::Bucket, true, 1, true, 1, true},
        {Tool::Fill, FillMode::Bucket, false, 1, false, 1, true},
        {Tool::Fill, FillMode::LinearGradient, true, 1, true, 1, true},  // the gradient mode
        {Tool::Fill, FillMode::LassoFill, true, 0, false, 0, false},     // two points fill nothing
        {Tool::Picker, FillMode::Bucket, false, 0, false, 0, false},
        // Smudging and blurring flat paint change nothing, but the snapshot of the press stays.
        {Tool::Smudge, FillMode::Bucket, true, 1, true, 1, false},
        {Tool::Transform, FillMode::Bucket, false, 0, false, 0, false},
        // A two-point lasso selects nothing, yet it is a selection step like any other.
        {Tool::Select, FillMode::Bucket, true, 0, false, 1, false, 2},
        {Tool::Retouch, FillMode::Bucket, true, 1, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tool_facts(c.tool).qa_name);
        App app = app_with_painted_drawing(c.tool);
        app.settings.fill_mode = c.fill_mode;
        OpenDrawing& d = *app.drawing;
        auto pixels = [&d] {
            const auto& tiles = d.document.layers[0].tiles;
            return std::make_pair(tiles.at({0, 0})->px, tiles.at({1, 0})->px);
        };
        const auto before = pixels();
        run(app, {moved(400, 300), button(true, 400, 300)});
        EXPECT_EQ(d.canvas_input->owner == PressOwner::mouse(), c.taken);
        EXPECT_EQ(d.undo_stack.size(), c.undo_while_held);
        run(app, {moved(440, 310)});
        EXPECT_EQ(stroke_is_live(d), c.live);
        EXPECT_EQ(d.undo_stack.size(), c.undo_while_held);
        run(app, {button(false, 440, 310)});
        EXPECT_TRUE(d.canvas_input->owner.is_none());
        EXPECT_FALSE(stroke_is_live(d));
        EXPECT_FALSE(d.canvas_input->eyedropper_drag);
        EXPECT_EQ(d.undo_stack.size(), c.undo_after);
        EXPECT_EQ(d.modified, c.changed);
        EXPECT_EQ(d.revision, c.revision.value_or(c.changed ? 2u : 1u));
        EXPECT_EQ(pixels() == before, !c.changed);
    }
}

TEST(ToolGesture, PickerSamplesWhileTheMouseIsHeld) {
    App app = app_with_painted_drawing(Tool::Picker);
    run(app, {button(true, 400, 300)});
    EXPECT_TRUE(app.drawing->canvas_input->eyedropper_drag);
    // Alt with the brush picks too, but not with the select tool, whose press Alt changes.
    platform::Modifiers alt;
    alt.alt = true;
    for (const Tool t : {Tool::Brush, Tool::Select}) {
        App other = app_with_painted_drawing(t);
        canvas_press(other, false, 0, {400, 300}, 1.0f, RECT, 1.0, alt);
        EXPECT_EQ(other.drawing->canvas_input->eyedropper_drag, t == Tool::Brush);
        EXPECT_EQ(other.drawing->canvas_input->owner.is_none(), t == Tool::Brush);
    }
}

// A tool chosen in the middle of a drag never throws paint away: the gesture ends as its release
// would, as one undo step, and the rest of the drag goes nowhere.
TEST(ToolChange, MidDragEndsTheGestureAsItsReleaseWould) {
    const struct {
        Tool tool;
        FillMode fill_mode;
        bool by_key;   // the E key instead of a call
        bool changed;  // the layer's pixels differ after the release
    } cases[] = {
        {Tool::Brush, FillMode::Bucket, false, true},
        {Tool::Brush, FillMode::Bucket, true, true},
        {Tool::Fill, FillMode::LinearGradient, false, true},
        // Smudging and blurring flat paint change no pixel, but their step stays.
        {Tool::Smudge, FillMode::Bucket, true, false},
        {Tool::Retouch, FillMode::Bucket, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(tool_facts(c.tool).qa_name) + (c.by_key ? " by key" : ""));
        App app = app_with_painted_drawing(c.tool);
        app.settings.fill_mode = c.fill_mode;
        OpenDrawing& d = *app.drawing;
        const auto pixels = [&d] { return d.document.layers[0].tiles.at({0, 0})->px; };
        const auto before = pixels();
        run(app, {moved(380, 300), button(true, 380, 300)});
        run(app, {moved(450, 320)});
        ASSERT_TRUE(stroke_is_live(d));
        if (c.by_key) {
            KeyFrame keys;
            keys.presses.push_back({static_cast<platform::KeyCode>(uint16_t('E')), {}, false});
            keys.content = RECT;
            run_shortcuts(app, keys);
        } else {
            set_tool(app, Tool::Eraser);
        }
        EXPECT_EQ(workspace(app).tool, Tool::Eraser);
        EXPECT_FALSE(stroke_is_live(d));
        EXPECT_TRUE(d.canvas_input->owner.is_none());
        EXPECT_EQ(d.undo_stack.size(), 1u);
        EXPECT_EQ(pixels() != before, c.changed);
        EXPECT_EQ(d.modified, c.changed);
        const uint64_t revision = d.revision;
        // The rest of the drag and its release reach no tool.
        run(app, {moved(500, 330)});
        run(app, {button(false, 500, 330)});
        EXPECT_FALSE(stroke_is_live(d));
        EXPECT_EQ(d.undo_stack.size(), 1u);
        EXPECT_EQ(d.revision, revision);
    }
}

// Selection and lasso-fill drags are abandoned instead: their outline was only a preview.
TEST(ToolChange, MidDragAbandonsSelectionDragsAndGivesAnUnmovedGradientBack) {
    for (const Tool tool : {Tool::Select, Tool::Fill}) {
        App app = app_with_painted_drawing(tool);
        app.settings.fill_mode = FillMode::LassoFill;
        OpenDrawing& d = *app.drawing;
        run(app, {button(true, 400, 300)});
        std::visit(  // the drag so far
            [](auto& g) {
                if constexpr (requires { g.points; }) g.points = {{10, 10}, {50, 40}, {10, 60}};
            },
            d.canvas_input->gesture);
        EXPECT_EQ(test::drag_points(d).size(), 3u);
        set_tool(app, Tool::Brush);
        EXPECT_TRUE(test::drag_points(d).empty());
        EXPECT_TRUE(d.canvas_input->owner.is_none());
        EXPECT_TRUE(d.undo_stack.empty());
        EXPECT_FALSE(d.document.selection);
        EXPECT_FALSE(d.modified);
    }

    // A gradient pressed (its edit begun) and not yet moved: the change of tool gives its undo
    // step back, as its release would.
    for (const bool release : {false, true}) {
        App g = app_with_painted_drawing(Tool::Fill);
        OpenDrawing& gd = *g.drawing;
        begin_edit(gd);
        gd.canvas_input->gesture = GradientGesture{Vec2{10, 10}, Vec2{10, 10}};
        gd.canvas_input->owner = PressOwner::mouse();
        if (release) {
            canvas_release(g, {});
        } else {
            set_tool(g, Tool::Brush);
        }
        EXPECT_FALSE(test::gesture<GradientGesture>(gd));
        EXPECT_TRUE(gd.undo_stack.empty());
        EXPECT_FALSE(gd.modified);
    }
}

TEST(SetTool, EveryWayToTheTransformKeepsTheToolBefore) {
    App app = app_with_painted_drawing(Tool::Fill);
    KeyFrame v;
    v.presses.push_back({static_cast<platform::KeyCode>(uint16_t('V')), {}, false});
    v.content = RECT;
    run_shortcuts(app, v);
    EXPECT_EQ(workspace(app).tool, Tool::Transform);
    EXPECT_EQ(workspace(app).previous_tool, Tool::Fill);
    // Choosing the active tool again changes nothing, not even the tool to return to.
    set_tool(app, Tool::Transform);
    EXPECT_EQ(workspace(app).previous_tool, Tool::Fill);
    set_tool(app, Tool::Smudge);
    EXPECT_EQ(workspace(app).tool, Tool::Smudge);
    EXPECT_EQ(workspace(app).previous_tool, Tool::Fill);
    // Without a drawing the tool changes all the same.
    App home;
    set_tool(home, Tool::Eraser);
    EXPECT_EQ(workspace(home).tool, Tool::Eraser);
}

}  // namespace
}  // namespace ivelorn
