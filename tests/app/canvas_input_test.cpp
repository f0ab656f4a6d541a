/*
 * Feeds made-up pointer, touch and wheel events into canvas input and checks what each frame
 * leaves behind. A test builds an App with an open drawing, sends events through
 * canvas_handle_frame, and reads the press owner, the gesture, the view, the undo stack and the
 * layer tiles. That state lives in the App between frames, so press, drag and release must go to
 * the same App in that order; the tests often split them over several frames to look at the state
 * in between. Some table tests call touch_pressure, canvas_press, read_wheel or shown_frame
 * directly, without a full frame.
 */
#include "app/workspace/canvas_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/command_table.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/workspace.h"

namespace ivelorn {
namespace {

using platform::RawEvent;
using platform::Touch;
using platform::TouchPhase;

const ViewRect RECT = test::CANVAS_RECT;

using test::button;
using test::moved;
RawEvent down(float x, float y) {
    return button(true, x, y);
}
RawEvent up(float x, float y) {
    return button(false, x, y);
}
RawEvent touch(uint64_t id, TouchPhase phase, float x, float y) {
    Touch t;
    t.id = id;
    t.phase = phase;
    t.x = x;
    t.y = y;
    return t;
}

// A 300 x 200 drawing is shown at zoom 1 in the middle of the 800 x 600 view, so it covers x 250
// to 550 and y 200 to 400. The view point (400, 300) used by many presses is therefore canvas
// point (150, 100).
App app_with_drawing(uint32_t w = 300, uint32_t h = 200) {
    App app;
    app.drawing = open_drawing_new(document_new(w, h), std::nullopt);
    return app;
}

using test::run;

TEST(TouchPressure, Table) {
    // A missing force counts as full pressure. Otherwise the force is held to 0..1 and raised to
    // the curve: 0.5 with curve 2 gives 0.25. The last two rows show the curve held as well, 0.1
    // acting as 0.25 and 10 as 4.
    const struct {
        std::optional<float> force;
        float curve, pressure;
    } cases[] = {
        {std::nullopt, 2.0f, 1.0f},
        {0.5f, 2.0f, 0.25f},
        {1.7f, 2.0f, 1.0f},
        {-0.3f, 1.0f, 0.0f},
        {0.5f, 0.1f, std::pow(0.5f, 0.25f)},
        {0.5f, 10.0f, std::pow(0.5f, 4.0f)},
    };
    // A missing force is printed as -1, a value no row uses, so a failing row can be told apart.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(touch_pressure(c.force, c.curve), c.pressure)
            << c.force.value_or(-1) << " " << c.curve;
    }
}

TEST(CanvasPress, HiddenAndLockedLayersAreRefusedWithTheirMessages) {
    // The last row is both hidden and locked: the hidden message wins, so the order of the two
    // checks matters.
    const struct {
        bool visible, locked;
        const char* message;
    } cases[] = {
        {false, false, "This layer is hidden. Show it to paint on it."},
        {true, true, "This layer is locked."},
        {false, true, "This layer is hidden. Show it to paint on it."},
    };
    for (const auto& c : cases) {
        App app = app_with_drawing();
        Layer& layer = app.drawing->document.layers[0];
        layer.visible = c.visible;
        layer.locked = c.locked;
        // Pressed at time 5.0, the message must expire at 7.5, which is 2.5 after the press.
        canvas_press(app, false, 0, {400, 300}, 1.0f, RECT, 5.0, {});
        ASSERT_TRUE(app.status.text);
        EXPECT_EQ(*app.status.text, c.message);
        EXPECT_DOUBLE_EQ(app.status.expires_at, 7.5);
        const OpenDrawing& d = *app.drawing;
        // A refused press must leave no snapshot, or the next undo would step back to an identical
        // document and seem to do nothing.
        EXPECT_TRUE(d.undo_stack.empty());
        EXPECT_FALSE(live_stroke(d.canvas_input->gesture));
        EXPECT_TRUE(d.canvas_input->owner.is_none());
    }
}

TEST(CanvasStroke, PressDragReleaseCommitsOnceAndUndoRemovesIt) {
    App app = app_with_drawing();
    OpenDrawing& d = *app.drawing;
    run(app, {moved(380, 300), down(380, 300)});
    EXPECT_EQ(d.canvas_input->owner, PressOwner::mouse());
    // The snapshot is pushed at the press, while the layer is still untouched; the undo at the end
    // of the test goes back to it.
    EXPECT_EQ(d.undo_stack.size(), 1u);
    ASSERT_TRUE(stroke_is_live(d));
    const auto repaint = run(app, {moved(420, 310)});
    EXPECT_TRUE(repaint.now);
    EXPECT_FALSE(d.tile_cache->dirty.empty());
    EXPECT_TRUE(d.document.layers[0].tiles.empty());  // not written until the release
    // Read after the press and the drag, so the step of 1 checked below belongs to the release
    // alone.
    const uint64_t rev = d.revision;
    run(app, {up(420, 310)});
    EXPECT_FALSE(stroke_is_live(d));
    EXPECT_FALSE(d.document.layers[0].tiles.empty());
    EXPECT_EQ(d.revision, rev + 1);
    // An idle frame asks for no repaint.
    const auto idle = run(app, {});
    EXPECT_FALSE(idle.now);
    EXPECT_FALSE(idle.after);
    EXPECT_TRUE(d.modified);
    // The commit records where the stroke ended; a later Shift press starts its straight line
    // there.
    ASSERT_TRUE(d.canvas_input->last_stroke_end);
    ASSERT_FALSE(app.settings.recent_colors.empty());
    EXPECT_EQ(app.settings.recent_colors[0], app.settings.color);
    // One undo must empty the layer again, which shows that the whole drag was a single step.
    undo(app, 2.0);
    EXPECT_TRUE(d.document.layers[0].tiles.empty());
}

TEST(CanvasStroke, AStrokeThatPaintsNothingGivesItsSnapshotBack) {
    App app = app_with_drawing();
    OpenDrawing& d = *app.drawing;
    // This entry must survive: dropping the empty stroke may remove the stroke's own snapshot and
    // nothing below it.
    begin_edit(d);  // an earlier edit
    // Far outside the 300 x 200 canvas shown in the middle of the view.
    run(app, {down(20, 20), moved(30, 20)});
    // The press at view (20, 20) is canvas point (-230, -180). It still pushes a snapshot, because
    // whether the stroke paints anything is known only at the release.
    EXPECT_EQ(d.undo_stack.size(), 2u);
    run(app, {up(30, 20)});
    EXPECT_EQ(d.undo_stack.size(), 1u);
    // The snapshot is taken away rather than undone, so no redo entry appears for a stroke that
    // did nothing.
    EXPECT_TRUE(d.redo_stack.empty());
    EXPECT_FALSE(d.canvas_input->last_stroke_end);
}

TEST(CanvasStroke, EraserCommitAddsNoRecentColour) {
    App app = app_with_drawing();
    workspace(app).tool = Tool::Eraser;
    // The eraser needs something to remove, or its stroke would count as painting nothing and lose
    // its undo step. A tile is 256 pixels wide, so a 300 pixel canvas spans tiles 0 and 1.
    layer_tile_mut(app.drawing->document.layers[0], 0, 0).px.fill(255);
    layer_tile_mut(app.drawing->document.layers[0], 1, 0).px.fill(255);
    run(app, {down(400, 300), moved(410, 300)});
    run(app, {up(410, 300)});
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    // The list starts empty and the colour setting plays no part in erasing, so a committed eraser
    // stroke must leave it empty.
    EXPECT_TRUE(app.settings.recent_colors.empty());
}

TEST(CanvasStroke, ShiftPressDrawsAStraightLineFromTheLastStrokeEnd) {
    App app = app_with_drawing(600, 600);
    OpenDrawing& d = *app.drawing;
    run(app, {down(300, 300), moved(305, 300)});
    run(app, {up(305, 300)});
    ASSERT_TRUE(d.canvas_input->last_stroke_end);
    platform::Modifiers shift;
    shift.shift = true;
    run(app, {down(500, 300)}, 2.0, shift);
    ASSERT_TRUE(test::quick_shape(d));
    // Looks the shape up afresh at every call, since each frame may replace it. std::get throws if
    // the shape is not a line, which also fails the test.
    const auto line_start = [&] {
        return std::get<QuickShape::Line>(test::quick_shape(d)->shape).start;
    };
    // The line exists from the press itself, before any drag.
    EXPECT_EQ(line_start(), *d.canvas_input->last_stroke_end);
    run(app, {moved(520, 320)}, 2.1, shift);
    // The drag may move the far end only; the start stays at the end of the previous stroke.
    EXPECT_EQ(line_start(), *d.canvas_input->last_stroke_end);
    run(app, {up(520, 320)}, 2.2, shift);
    EXPECT_FALSE(test::quick_shape(d));
}

// A press while a popup is open only closes it: no stroke, fill, pan or touch press starts, and
// its drag and release change nothing either. With the popup gone the same press paints.
TEST(CanvasPress, APressThatClosesAPopupStartsNothing) {
    // Built by hand because the button helper sets no button number.
    platform::PointerButton middle;
    middle.button = 2;
    middle.pressed = true;
    middle.x = 400;
    middle.y = 300;
    const struct {
        const char* name;
        Tool tool;
        RawEvent press;
    } cases[] = {
        {"a brush press", Tool::Brush, down(400, 300)},
        {"a bucket fill", Tool::Fill, down(400, 300)},
        {"a middle-button pan", Tool::Brush, middle},
        {"a finger", Tool::Brush, touch(1, TouchPhase::Start, 400, 300)},
    };
    for (const auto& c : cases) {
        App app = app_with_drawing();
        workspace(app).tool = c.tool;
        OpenDrawing& d = *app.drawing;
        // Has its own frame builder because test::run offers no way to say that a popup is open.
        const auto frame = [&](std::vector<RawEvent> events, bool popup_open) {
            CanvasFrame f;
            f.events = events;
            f.rect = RECT;
            f.hovered = true;
            f.popup_open = popup_open;
            canvas_handle_frame(app, f);
        };
        const bool finger = std::holds_alternative<Touch>(c.press);
        // The popup is open for the press alone. The drag and release arrive with it closed, so a
        // press that was merely postponed would show up there.
        frame({c.press}, true);
        frame({finger ? touch(1, TouchPhase::Move, 420, 300) : moved(420, 300)}, false);
        EXPECT_TRUE(d.canvas_input->owner.is_none()) << c.name;
        EXPECT_FALSE(d.canvas_input->pan_anchor) << c.name;
        // The pan is compared with a fresh fit of the 300 x 200 canvas, so a drag of 20 pixels
        // that leaked through would be noticed.
        EXPECT_EQ(d.view->pan, fit_view(std::nullopt, 300, 200, RECT).pan) << c.name;
        frame({finger ? touch(1, TouchPhase::End, 420, 300) : up(420, 300)}, false);
        EXPECT_TRUE(d.undo_stack.empty()) << c.name;
        EXPECT_TRUE(d.document.layers[0].tiles.empty()) << c.name;
        EXPECT_FALSE(d.modified) << c.name;
    }
    // The counterpart without a popup: it proves that the cases above did nothing because of the
    // popup and not because the press missed the canvas.
    App app = app_with_drawing();
    run(app, {down(400, 300)});
    EXPECT_EQ(app.drawing->canvas_input->owner, PressOwner::mouse());
}

TEST(CanvasTouch, FrameWithATouchHandlesOnlyTheTouch) {
    App app = app_with_drawing();
    OpenDrawing& d = *app.drawing;
    // One contact can be reported both as a touch and as a mouse press. The touch must win, or two
    // presses would compete for the same stroke.
    run(app, {touch(7, TouchPhase::Start, 400, 300), down(400, 300)});
    EXPECT_EQ(d.canvas_input->owner, PressOwner::touch(7));
    // Pointer events while a finger is down are skipped.
    run(app, {up(400, 300)});
    EXPECT_EQ(d.canvas_input->owner, PressOwner::touch(7));
    run(app, {touch(7, TouchPhase::End, 400, 300)});
    // Once the last finger is gone nothing may stay recorded, because a leftover touch would keep
    // mouse input blocked.
    EXPECT_TRUE(d.canvas_input->owner.is_none());
    EXPECT_TRUE(d.canvas_input->touches.empty());
}

TEST(CanvasTouch, SecondFingerSoonAfterThePressCancelsTheStroke) {
    // The first finger lands at time 0.0, so these are also the delays between the two fingers:
    // 0.2 is soon enough to cancel the stroke, 0.35 is too late.
    for (const double later : {0.2, 0.35}) {
        App app = app_with_drawing();
        OpenDrawing& d = *app.drawing;
        run(app, {touch(1, TouchPhase::Start, 400, 300)}, 0.0);
        run(app, {touch(1, TouchPhase::Move, 420, 300)}, 0.1);
        ASSERT_TRUE(stroke_is_live(d));
        // The drag has already marked tiles. Clearing them here means that dirty tiles found later
        // come from the cancel.
        d.tile_cache->dirty.clear();
        run(app, {touch(2, TouchPhase::Start, 500, 300)}, later);
        if (later < 0.35) {
            EXPECT_FALSE(stroke_is_live(d));
            // Cancelling also gives back the snapshot pushed at the press, so undo never meets the
            // abandoned stroke.
            EXPECT_TRUE(d.undo_stack.empty());
            EXPECT_FALSE(d.tile_cache->dirty.empty());  // its tiles are drawn again without it
        } else {
            EXPECT_TRUE(stroke_is_live(d));
        }
    }
}

TEST(CanvasTouch, LoneFingerWithoutFingerPaintingThenTwoFingerGestureMovesTheView) {
    App app = app_with_drawing();
    app.settings.finger_paints = false;
    OpenDrawing& d = *app.drawing;
    run(app, {touch(1, TouchPhase::Start, 300, 300)});
    // The finger starts no press, yet it must still be tracked: the second finger needs it to form
    // the gesture.
    EXPECT_TRUE(d.canvas_input->owner.is_none());
    run(app, {touch(2, TouchPhase::Start, 500, 300)});
    // A copy, because the next frame changes the view in place.
    const View before = *d.view;
    // Spread the fingers apart and move them: zoom and pan.
    run(app, {touch(1, TouchPhase::Move, 250, 320), touch(2, TouchPhase::Move, 550, 320)});
    // The fingers go from 200 to 300 pixels apart, which is the factor 1.5. Their midpoint moves
    // from (400, 300) to (400, 320), which is why the pan changes too.
    EXPECT_NEAR(d.view->zoom, before.zoom * 1.5f, 1e-4f);
    EXPECT_NE(d.view->pan, before.pan);
}

TEST(CanvasTouch, FocusLossForgetsTouchesAndReleasesThePress) {
    App app = app_with_drawing();
    OpenDrawing& d = *app.drawing;
    run(app, {touch(1, TouchPhase::Start, 400, 300), touch(1, TouchPhase::Move, 420, 300)});
    ASSERT_TRUE(stroke_is_live(d));
    // The end of a touch may never be reported once the window has lost focus. A finger still
    // counted as down would make later pointer events be skipped.
    run(app, {platform::FocusChanged{false}});
    EXPECT_TRUE(d.canvas_input->touches.empty());
    EXPECT_TRUE(d.canvas_input->owner.is_none());
    EXPECT_FALSE(stroke_is_live(d));
    // Pointer input works again at once.
    run(app, {down(400, 300)});
    EXPECT_EQ(d.canvas_input->owner, PressOwner::mouse());
}

TEST(CanvasWheel, AltTurnsBySteps) {
    const struct {
        // A scroll of 0.3 is too small for a step. A scroll of 3 turns by 0.2617994 radians, or 15
        // degrees, and -3 gives the same turn back from a full circle, so the stored angle stays
        // positive.
        float dy, rotation;
    } cases[] = {{0.3f, 0.0f}, {3.0f, 0.2617994f}, {-3.0f, TWO_PI_F - 0.2617994f}};
    for (const auto& c : cases) {
        App app = app_with_drawing();
        CanvasFrame f;
        f.rect = RECT;
        f.hovered = true;
        f.scroll_turns = true;
        f.scroll = {0, c.dy};
        canvas_handle_frame(app, f);
        EXPECT_NEAR(app.drawing->view->rotation, c.rotation, 1e-5f) << c.dy;
    }
}

// Each turn of the wheel is read with the modifiers held as it turned, not those of the frame:
// a quick Ctrl+wheel may press, turn and let go within one slow frame.
TEST(CanvasWheel, EachTurnReadsItsOwnModifiers) {
    // The fields are filled by position: Ctrl is the first and Alt the third.
    const platform::Modifiers none, ctrl{true, false, false, false}, alt{false, false, true, false};
    const struct {
        const char* what;
        platform::Modifiers turn, frame;
        bool zooms, turns;
    } cases[] = {
        {"Ctrl held for the turn, let go by the frame", ctrl, none, true, false},
        {"Ctrl pressed after the turn", none, ctrl, false, false},
        {"Alt held for the turn, let go by the frame", alt, none, false, true},
        {"no modifier", none, none, false, false},
    };
    for (const auto& c : cases) {
        const std::vector<platform::RawEvent> events = {platform::Wheel{0, 1, c.turn}};
        CanvasFrame f;
        f.events = events;
        // The frame's modifiers are deliberately different from the turn's in three rows, so
        // reading the wrong ones fails.
        f.mods = c.frame;
        read_wheel(f);
        // A turn goes either to the zoom factor or to the scroll, never both: with Ctrl the scroll
        // stays 0, otherwise the factor stays 1.
        EXPECT_EQ(f.zoom_factor != 1.0f, c.zooms) << c.what;
        EXPECT_EQ(f.scroll.y != 0.0f, !c.zooms) << c.what;
        EXPECT_EQ(f.scroll_turns, c.turns) << c.what;
    }
}

TEST(CanvasWheel, ZoomFactorWinsOverScroll) {
    App app = app_with_drawing();
    CanvasFrame f;
    f.rect = RECT;
    f.hovered = true;
    f.zoom_factor = 2.0f;
    f.scroll = {10, 10};
    canvas_handle_frame(app, f);
    // The fit gave zoom 1, so the factor 2 gives exactly 2. If the scroll were applied as well,
    // the pan would leave (150, 100), the middle of the canvas.
    EXPECT_FLOAT_EQ(app.drawing->view->zoom, 2.0f);
    EXPECT_EQ(app.drawing->view->pan, (Vec2{150, 100}));  // zoomed about the centre only
}

TEST(ShownFrame, Table) {
    auto drawing = [](size_t layers, size_t active, bool background) {
        Document doc = document_new(8, 8);
        doc.layers.resize(layers);
        doc.active = active;
        // The animation must exist before its background flag is set through it in the line after.
        doc.anim = Anim{};
        doc.anim->background = background;
        return open_drawing_new(std::move(doc), std::nullopt);
    };
    OpenDrawing plain = open_drawing_new(document_new(8, 8), std::nullopt);
    // Without an animation the answer is frame 0, whatever the time.
    EXPECT_EQ(shown_frame(plain, 0), std::make_pair(uint64_t{0}, false));
    OpenDrawing a = drawing(5, 3, false);
    a.playing = true;
    a.play_start_frame = 3;
    a.play_start_time = 1.0;
    // Playback starts at frame 3 of 0..4 and wraps: one second later it stands two places on,
    // modulo 5, going past 4 to 0.
    EXPECT_EQ(shown_frame(a, 2.0), std::make_pair(uint64_t{0}, false));
    OpenDrawing b = drawing(6, 3, true);
    b.playing = true;
    b.play_start_frame = 3;
    b.play_start_time = 1.0;
    // With a background, layer 0 is left out and the five frames are 1 to 5. The same advance from
    // 3 ends at 5, where a count over six layers would differ.
    EXPECT_EQ(shown_frame(b, 2.0), std::make_pair(uint64_t{5}, false));
    OpenDrawing c = drawing(3, 0, true);
    // Playback is stopped and the background is the active layer, so the first real frame, 1, is
    // shown instead. This is the one case here whose flag is true.
    EXPECT_EQ(shown_frame(c, 0), std::make_pair(uint64_t{1}, true));
    OpenDrawing z = drawing(4, 0, false);
    z.document.anim->fps = 0;
    z.playing = true;
    z.play_start_time = 0.0;
    // A rate of 0 plays like 1 frame per second: 2.5 seconds after the start, rounded down, is
    // frame 2.
    EXPECT_EQ(shown_frame(z, 2.5), std::make_pair(uint64_t{2}, false));
}

}  // namespace
}  // namespace ivelorn
