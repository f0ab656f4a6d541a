#include "ui/flow_row.h"

#include <gtest/gtest.h>

#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

TEST(FlowRow, ControlsWrapToANewRowCentredOnIt) {
    HeadlessFrame frame;
    frame.begin();
    ImGui::SetCursorPos(ImVec2(10, 20));
    FlowRow row(28, 8, 200, 6);
    const auto place = [&](float w, float h) {
        row.next(w, h);
        const ImVec2 at = ImGui::GetCursorPos();
        ImGui::Dummy(ImVec2(w, h));
        return at;
    };
    EXPECT_EQ(place(100, 28).x, 10);
    const ImVec2 second = place(80, 20);  // 10 + 100 + 8 + 80 = 198: fits
    EXPECT_EQ(second.x, 118);
    EXPECT_EQ(second.y, 24);  // centred on the 28-point row
    EXPECT_FALSE(row.fits(10));
    const ImVec2 third = place(10, 28);  // would end at 216: the next row
    EXPECT_EQ(third.x, 10);
    EXPECT_EQ(third.y, 20 + 28 + 6);
    // A control wider than a row still goes on a row of its own.
    EXPECT_EQ(place(300, 28).y, 20 + 2 * (28 + 6));
    row.wrap();
    EXPECT_TRUE(row.fits(1000));  // an empty row takes anything
    frame.end();
}

}  // namespace
}  // namespace ivelorn
