/*
 * Covers flip-book mode, where the layers of a drawing serve as frames and the bottom one may be a
 * background shown behind them. The tests switch the mode, move between frames, play, change the
 * bar's settings and send the script words, then compare the document, the undo stack and the
 * revision. Moving and playing leave no trace in the history, the bar's settings mark a change
 * without an undo step, and switching the mode is a full undo step. Times are passed in as
 * numbers, so playback is checked without waiting.
 */
#include "app/flipbook.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app.h"
#include "app/command_table.h"
#include "app/qa/commands.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/flipbook_bar.h"
#include "qa_fake_host.h"
#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

App app_with_layers(size_t layers) {
    App app;
    Document doc = document_new(40, 30);
    doc.layers.resize(layers);
    // The top layer is active. At least one layer is needed, since 0 - 1 would wrap around.
    doc.active = layers - 1;
    app.drawing = open_drawing_new(std::move(doc), std::nullopt);
    return app;
}

App flipbook_with(size_t layers, bool background) {
    App app = app_with_layers(layers);
    // In order: frames per second, onion-skin frames, onion opacity, background.
    app.drawing->document.anim = Anim{12, 1, 0.3f, background};
    return app;
}

TEST(Flipbook, TurningOnSetsTheDefaultsAndTheBackgroundByLayerCount) {
    // A single layer has to be a frame itself; with three, the lowest becomes the background.
    for (const auto& [layers, background] : {std::pair{size_t{1}, false}, {size_t{3}, true}}) {
        App app = app_with_layers(layers);
        app.drawing->playing = true;
        toggle_flipbook(app);
        const OpenDrawing& d = *app.drawing;
        ASSERT_TRUE(d.document.anim);
        EXPECT_EQ(*d.document.anim, (Anim{12, 1, 0.3f, background}));
        EXPECT_EQ(d.undo_stack.size(), 1u);
        EXPECT_TRUE(d.modified);
        // The drawing starts at revision 1 and the switch counts once.
        EXPECT_EQ(d.revision, 2u);
        EXPECT_FALSE(d.playing);
        EXPECT_EQ(d.document.layers.size(), layers);
    }
}

TEST(Flipbook, OffThenUndoRestoresTheSameSettings) {
    App app = flipbook_with(3, false);
    app.drawing->document.anim->fps = 7;
    app.drawing->document.anim->onion = 3;
    const Anim before = *app.drawing->document.anim;
    toggle_flipbook(app);
    EXPECT_FALSE(app.drawing->document.anim);
    // Undo has to bring back the changed 7 and 3, not the defaults of 12 and 1.
    undo(app, 0.0);
    ASSERT_TRUE(app.drawing->document.anim);
    EXPECT_EQ(*app.drawing->document.anim, before);
}

TEST(Flipbook, GoToFrameClampsToTheFramesWithoutMarkingAChange) {
    const struct {
        size_t layers;
        bool background;
        uint64_t asked, active;
    } cases[] = {
        {5, true, 0, 1},  {5, true, 9, 4}, {5, true, 2, 2},
        {5, false, 0, 0}, {1, true, 0, 0},  // one layer: no background, the layer is the frame
    };
    for (const auto& c : cases) {
        App app = flipbook_with(c.layers, c.background);
        app.drawing->playing = true;
        go_to_frame(app, c.asked);
        const OpenDrawing& d = *app.drawing;
        EXPECT_EQ(d.document.active, c.active) << c.layers << " " << c.asked;
        EXPECT_FALSE(d.playing);
        EXPECT_TRUE(d.undo_stack.empty());
        EXPECT_FALSE(d.modified);
        EXPECT_EQ(d.revision, 1u);
    }
}

TEST(Flipbook, PlaybackAndFramesNeedAFlipbook) {
    App app = app_with_layers(3);
    app.drawing->document.active = 2;
    go_to_frame(app, 0);
    toggle_playback(app, 1.0);
    EXPECT_EQ(app.drawing->document.active, 2u);
    EXPECT_FALSE(app.drawing->playing);
    // Without a drawing the same calls must return quietly and create nothing.
    App home;
    toggle_flipbook(home);
    toggle_playback(home, 1.0);
    go_to_frame(home, 1);
    EXPECT_FALSE(home.drawing);
}

TEST(Flipbook, NothingWhileAStrokeIsLive) {
    App app = flipbook_with(4, false);
    OpenDrawing& d = *app.drawing;
    // The stroke is placed directly into the input state, as if the pointer were still down. Each
    // of the three calls has to notice it and do nothing.
    d.canvas_input->gesture =
        RetouchGesture{retouch_stroke_new(RetouchMode::Blur, 10, 0.5f, 40, 30)};
    toggle_playback(app, 1.0);
    go_to_frame(app, 0);
    toggle_flipbook(app);
    EXPECT_FALSE(d.playing);
    EXPECT_EQ(d.document.active, 3u);
    EXPECT_TRUE(d.document.anim);
    EXPECT_TRUE(d.undo_stack.empty());
}

TEST(Flipbook, PlaybackStartsFromTheCurrentFrameAndStopsWhereItStarted) {
    App app = flipbook_with(4, false);
    OpenDrawing& d = *app.drawing;
    d.document.active = 1;
    toggle_playback(app, 10.0);
    EXPECT_TRUE(d.playing);
    EXPECT_EQ(d.play_start_frame, 1u);
    // 12 fps, half a second later: (1 + 6) mod 4.
    EXPECT_EQ(shown_frame(d, 10.5).first, 3u);
    toggle_playback(app, 11.0);
    EXPECT_FALSE(d.playing);
    EXPECT_EQ(shown_frame(d, 11.0).first, 1u);
    // With a background the start is raised to the first frame.
    App bg = flipbook_with(4, true);
    // The active layer is the background, which is not a frame, so playback can't start there.
    bg.drawing->document.active = 0;
    toggle_playback(bg, 0.0);
    EXPECT_EQ(bg.drawing->play_start_frame, 1u);
}

TEST(Flipbook, NeighbourFramesWrapAtTheEnds) {
    const struct {
        size_t layers;
        bool background;
        uint64_t active, before, after;
    } cases[] = {
        {5, true, 4, 3, 1},  {5, true, 1, 4, 2}, {5, true, 0, 4, 2},  // the background counts as 1
        {3, false, 0, 2, 1}, {1, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        App app = flipbook_with(c.layers, c.background);
        app.drawing->document.active = c.active;
        EXPECT_EQ(neighbour_frame(app.drawing->document, false), c.before) << c.active;
        EXPECT_EQ(neighbour_frame(app.drawing->document, true), c.after) << c.active;
    }
}

TEST(Flipbook, BarSettingsRoundAndMarkAChangeWithoutAnUndoStep) {
    const struct {
        float fps, onion;
        uint32_t want_fps, want_onion;
    } cases[] = {
        {7.6f, 1.0f, 8, 1}, {7.5f, 2.5f, 8, 3}, {12.0f, 0.49f, 12, 0}, {30.0f, 3.0f, 30, 3}};
    for (const auto& c : cases) {
        App app = flipbook_with(3, true);
        // The opacity is not among the arguments, so a value other than the default shows that it
        // is kept.
        app.drawing->document.anim->onion_opacity = 0.6f;
        set_flipbook_settings(app, c.fps, c.onion, false);
        const OpenDrawing& d = *app.drawing;
        EXPECT_EQ(*d.document.anim, (Anim{c.want_fps, c.want_onion, 0.6f, false})) << c.fps;
        EXPECT_TRUE(d.modified);
        EXPECT_EQ(d.revision, 2u);
        EXPECT_TRUE(d.undo_stack.empty());
    }
    // Without a flip-book the call must neither create one nor mark a change.
    App plain = app_with_layers(2);
    set_flipbook_settings(plain, 5.0f, 1.0f, true);
    EXPECT_FALSE(plain.drawing->document.anim);
    EXPECT_FALSE(plain.drawing->modified);
}

// The frame strip of a flip-book of 10^5 frames lays out the cells in view only: its draw lists
// stay small.
TEST(Flipbook, TheStripLaysOutOnlyTheCellsInView) {
    App app = flipbook_with(100'000, false);
    app.drawing->document.active = 0;
    HeadlessFrame frame;
    for (int i = 0; i < 2; ++i) {
        frame.begin();
        flipbook_controls(app, 0.0, 800.0f);
        frame.end();
    }
    // The draw data is that of the second frame. The limit is a fifth of a vertex per flip-book
    // frame, while a plain rectangle alone takes four.
    EXPECT_LT(ImGui::GetDrawData()->TotalVtxCount, 20'000);
}

TEST(Flipbook, RepaintDelayIsOneFramePeriodButNotAFileSpin) {
    // Zero frames per second gives a delay of one second instead of a division by zero.
    EXPECT_DOUBLE_EQ(playback_repaint_delay(0), 1.0);
    EXPECT_DOUBLE_EQ(playback_repaint_delay(12), 1.0 / 12.0);
    EXPECT_DOUBLE_EQ(playback_repaint_delay(30), 1.0 / 30.0);
    // A huge rate must not shrink the delay towards nothing, which would have the window repaint
    // without pause.
    EXPECT_GE(playback_repaint_delay(4000000000u), 1.0 / 120.0);
}

TEST(Flipbook, QaFrameWordsCountFromOneWithoutTheBackground) {
    const struct {
        const char* command;
        bool background;
        uint64_t active;
    } cases[] = {
        {"frame:1", true, 1},  {"frame:9", true, 3},
        {"frame:0", true, 1},  {"frame:x", true, 1},
        {"frame:-2", true, 1}, {"frame:+2", true, 2},
        {"frame:2", false, 1}, {"frame:99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        App app = flipbook_with(4, c.background);
        test::FakeQaHost host;
        run_qa_command(app, host, c.command);
        EXPECT_EQ(app.drawing->document.active, c.active) << c.command;
        EXPECT_TRUE(host.lines.empty());
    }
    App app = app_with_layers(2);
    test::FakeQaHost host;
    // The script's play word takes its start time from the host's clock.
    host.now = 5.0;
    run_qa_command(app, host, "flipbook");
    run_qa_command(app, host, "play");
    EXPECT_TRUE(app.drawing->playing);
    EXPECT_DOUBLE_EQ(app.drawing->play_start_time, 5.0);
}

}  // namespace
}  // namespace ivelorn
