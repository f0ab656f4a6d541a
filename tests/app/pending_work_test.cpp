/*
 * Checks when the App-level begin_edit may start an edit. It refuses without a drawing or during a
 * live stroke, but settles a pending adjustment first and then takes its own snapshot.
 * command_allowed is stricter and says no in all three situations.
 */
#include "app/pending_work.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/painted_app_test_util.h"
#include "app/workspace/adjustments.h"

namespace ivelorn {
namespace {

using test::app_with_painted_layer;
using test::button;
using test::moved;
using test::run;

TEST(BeginEdit, RefusesWithoutADrawingAndDuringAStroke) {
    App home;
    EXPECT_FALSE(begin_edit(home));
    EXPECT_FALSE(command_allowed(home));

    App app = app_with_painted_layer();
    EXPECT_TRUE(command_allowed(app));
    // The press and the move after it put the stroke in progress; it stays live until the button
    // is released below.
    run(app, {moved(100, 100), button(true, 100, 100)});
    run(app, {moved(140, 110)});
    OpenDrawing& d = *app.drawing;
    ASSERT_TRUE(stroke_is_live(d));
    EXPECT_FALSE(command_allowed(app));
    const uint64_t revision = d.revision;
    EXPECT_FALSE(begin_edit(app));
    EXPECT_EQ(d.undo_stack.size(), 1u);  // the stroke's own snapshot only
    EXPECT_EQ(d.revision, revision);
    run(app, {button(false, 140, 110)});
    ASSERT_FALSE(stroke_is_live(d));
    // Counted after the release, so the stroke's own step is not mistaken for the one begin_edit
    // adds.
    const size_t steps = d.undo_stack.size();
    EXPECT_TRUE(begin_edit(app));
    EXPECT_EQ(d.undo_stack.size(), steps + 1);
}

TEST(BeginEdit, CommitsPendingWorkAsItsOwnUndoStepFirst) {
    App app = app_with_painted_layer();
    // An inversion of the layer waits for the user's word.
    begin_adjustment(app, {.kind = FilterKind::HueSaturationBrightness, .flag = true}, 0.0);
    ASSERT_TRUE(adjustment_pending(app));
    EXPECT_FALSE(command_allowed(app));
    ASSERT_TRUE(begin_edit(app));
    const OpenDrawing& d = *app.drawing;
    EXPECT_FALSE(adjustment_pending(app));
    ASSERT_EQ(d.undo_stack.size(), 2u);
    // The adjustment's step holds the layer before it; the edit's snapshot holds it after.
    EXPECT_EQ(d.undo_stack[0].layers[0].tiles.at({0, 0})->px[0], 255);
    // Equal pointers show that the second snapshot shares the adjusted tile with the document, so
    // it was taken after the adjustment was committed.
    EXPECT_EQ(d.undo_stack[1].layers[0].tiles.at({0, 0}).get(),
              d.document.layers[0].tiles.at({0, 0}).get());
    EXPECT_NE(d.document.layers[0].tiles.at({0, 0})->px[0], 255);
}

}  // namespace
}  // namespace ivelorn
