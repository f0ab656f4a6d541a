/*
 * Drives the fill tool with pointer events and with script commands. The pointer tests send moves
 * and button changes through the canvas and then look at the pixels, the undo stack and the
 * modified flag; a fill that changes nothing must leave the last two as they were. The script
 * tests go through run_qa_command with a fake host that collects the output lines.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/qa/commands.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/workspace.h"
#include "qa_fake_host.h"

namespace ivelorn {
namespace {

using platform::RawEvent;
using test::button;
using test::moved;

const ViewRect RECT = test::CANVAS_RECT;

using test::run;

// A 300 x 200 drawing, shown at zoom 1 in the middle of the view: canvas (0, 0) lies at screen
// (250, 200).
App fill_app(FillMode mode) {
    App app;
    app.drawing = open_drawing_new(document_new(300, 200), std::nullopt);
    workspace(app).tool = Tool::Fill;
    app.settings.fill_mode = mode;
    app.settings.color = {200, 10, 20};
    return app;
}

uint32_t pixel(const App& app, int x, int y) {
    // Red sits in the lowest byte and alpha in the highest, so the fill colour {200, 10, 20} reads
    // as 0xFF140AC8.
    return layer_pixel(app.drawing->document, app.drawing->document.active, x, y);
}

TEST(BucketPress, FillsOrGivesTheUndoStepBack) {
    App app = fill_app(FillMode::Bucket);
    OpenDrawing& d = *app.drawing;
    // Screen (100, 100) is canvas (-150, -100), outside the drawing; (400, 300), used below, is
    // canvas (150, 100).
    run(app, {moved(100, 100), button(true, 100, 100), button(false, 100, 100)});  // off canvas
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_FALSE(d.modified);

    d.document.layers[0].visible = false;
    run(app, {moved(400, 300), button(true, 400, 300), button(false, 400, 300)});
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_EQ(app.status.text, "This layer is hidden. Show it to paint on it.");
    d.document.layers[0].visible = true;

    d.document.layers[0].locked = true;
    run(app, {moved(400, 300), button(true, 400, 300), button(false, 400, 300)});
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_EQ(app.status.text, "This layer is locked.");
    d.document.layers[0].locked = false;

    run(app, {moved(400, 300), button(true, 400, 300), button(false, 400, 300)});
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_TRUE(d.modified);
    // The far corner is checked because a click in the middle of an empty layer floods all of it.
    EXPECT_EQ(pixel(app, 299, 199), 0xFF140AC8u);
    ASSERT_FALSE(app.settings.recent_colors.empty());
    EXPECT_EQ(app.settings.recent_colors.front(), (Rgb{200, 10, 20}));
}

TEST(LassoFillRelease, PaintsThePolygonAsOneUndoStep) {
    App app = fill_app(FillMode::LassoFill);
    OpenDrawing& d = *app.drawing;
    // In canvas pixels the corners are (10, 10), (50, 10) and (50, 50): the triangle above the
    // diagonal. So (45, 15) lies inside it and (15, 45) outside.
    run(app, {moved(260, 210), button(true, 260, 210)});
    run(app, {moved(300, 210)});
    run(app, {moved(300.5f, 210)});  // under 1.5 points from the last: not collected
    run(app, {moved(300, 250)});
    EXPECT_EQ(test::drag_points(d).size(), 3u);
    EXPECT_TRUE(d.undo_stack.empty());  // the release takes the snapshot
    run(app, {button(false, 300, 250)});
    EXPECT_TRUE(test::drag_points(d).empty());
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_EQ(pixel(app, 45, 15), 0xFF140AC8u);  // inside the triangle
    EXPECT_EQ(pixel(app, 15, 45), 0u);

    // Over an alpha-locked empty layer nothing is written and the undo step goes back.
    App locked = fill_app(FillMode::LassoFill);
    locked.drawing->document.layers[0].alpha_lock = true;
    run(locked, {moved(260, 210), button(true, 260, 210)});
    run(locked, {moved(300, 210)});
    run(locked, {moved(300, 250)});
    run(locked, {button(false, 300, 250)});
    EXPECT_TRUE(locked.drawing->undo_stack.empty());
    EXPECT_FALSE(locked.drawing->modified);
}

struct FillQa : testing::Test {
    App app;
    test::FakeQaHost host;
    // Hides the pointer helper of the same name inside the fixture's tests.
    void run(std::string_view command) { run_qa_command(app, host, command); }
};

TEST_F(FillQa, FillWordsSetAndFill) {
    run("fill:1,1");  // no drawing: nothing
    run("fillgap:3");
    EXPECT_EQ(app.settings.fill_gap, 3u);
    // Values out of range are clamped to the 32-bit limits, and a missing number counts as 0.
    run("fillgap:-4");
    EXPECT_EQ(app.settings.fill_gap, 0u);
    run("fillgap:1e20");
    EXPECT_EQ(app.settings.fill_gap, 0xFFFFFFFFu);
    run("fillgap");
    EXPECT_EQ(app.settings.fill_gap, 0u);
    run("fillmode:3");
    EXPECT_EQ(app.settings.fill_mode, FillMode::LassoFill);
    run("fillmode:300");
    // 300 stops at 255 instead of wrapping to 44, so the result is compared as a number.
    EXPECT_EQ(uint8_t(app.settings.fill_mode), 255);
    run("fillmode");
    EXPECT_EQ(app.settings.fill_mode, FillMode::Bucket);
    EXPECT_TRUE(host.lines.empty());

    run("new:50,40");
    // One coordinate is not enough: the word is reported as unknown and nothing is filled.
    run("fill:7");
    EXPECT_EQ(host.lines, std::vector<std::string>{"qa: unknown command fill"});
    app.drawing->document.layers[0].visible = false;  // the script paints hidden layers too
    run("fill:7.9,3");
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    // Shifting by 24 leaves the alpha, so this asks for an opaque pixel whatever the colour.
    EXPECT_EQ(layer_pixel(app.drawing->document, 0, 49, 39) >> 24, 255u);
    run("undo");
    EXPECT_EQ(layer_pixel(app.drawing->document, 0, 49, 39), 0u);
}

}  // namespace
}  // namespace ivelorn
