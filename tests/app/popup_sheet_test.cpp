#include "app/workspace/popup_sheet.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

struct LeftCase {
    float anchor_left, width, screen_left, screen_right, left;
};

TEST(SheetLeft, Table) {
    const LeftCase cases[] = {
        {44, 280, 0, 1280, 44},       // fits: under its button
        {992, 280, 0, 1280, 992},     // ends exactly 8 before the edge
        {993, 280, 0, 1280, 992},     // one further: moved left
        {1122, 360, 0, 1280, 912},    // the brushes sheet under the Brush button
        {700, 360, 0, 300, 8},        // a narrow window: never left of 8
        {1122, 360, 100, 1280, 912},  // a screen not at the origin
        {150, 360, 100, 400, 108},
    };
    for (const LeftCase& c : cases) {
        EXPECT_EQ(sheet_left(c.anchor_left, c.width, c.screen_left, c.screen_right), c.left)
            << c.anchor_left << " " << c.width << " " << c.screen_right;
    }
}

TEST(SheetCloses, EscapeOrPressAway) {
    const AnchorRect sheet{44, 45, 324, 400};
    const AnchorRect anchor{44, 13, 74, 39};
    const auto closes = [&](SheetPointer p) { return sheet_closes(p, sheet, anchor); };
    EXPECT_TRUE(closes({.escape = true, .x = 100, .y = 100}));
    EXPECT_TRUE(closes({.pressed = true, .x = 640, .y = 600}));   // on the canvas
    EXPECT_FALSE(closes({.pressed = true, .x = 100, .y = 100}));  // inside the sheet
    EXPECT_FALSE(closes({.pressed = true, .x = 60, .y = 20}));    // on its button: the button's
    EXPECT_FALSE(closes({.pressed = true, .hovered = true, .x = 640, .y = 600}));  // its own popup
    EXPECT_FALSE(closes({.x = 640, .y = 600}));  // no press, no Escape
    // The rectangles' far edges are outside.
    EXPECT_TRUE(closes({.pressed = true, .x = 324, .y = 100}));
    EXPECT_TRUE(closes({.pressed = true, .x = 74, .y = 20}));
}

}  // namespace
}  // namespace ivelorn
