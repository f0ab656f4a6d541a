#include "ui/tooltips.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "ui/repaint.h"
#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

bool tooltip_open() {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active) return true;
    }
    return false;
}

struct Rest {
    std::vector<bool> open;                    // a tooltip window was shown in the frame
    std::vector<std::optional<double>> asked;  // the frame's repaint wish
};

// Frames of 0.2 s with the pointer resting on a hover-only widget carrying the tooltip (after
// one frame that lets the toolkit see its window under the pointer).
Rest rest_on(HeadlessFrame& frame, std::string_view label, int frames) {
    Rest out;
    for (int i = -1; i < frames; ++i) {
        ui_repaint_request() = {};
        frame.begin(ImVec2(10, 10), false, 0.2f);
        hover_tooltip(reserve("w", ImVec2(30, 26), Sense::Hover), label, "Ctrl+S", DARK);
        frame.end();
        if (i < 0) continue;
        out.open.push_back(tooltip_open());
        out.asked.push_back(ui_repaint_request().within);
    }
    ui_repaint_request() = {};
    return out;
}

TEST(HoverTooltip, OpensAfterTheDelayAndAsksForThatFrame) {
    HeadlessFrame frame;
    const Rest rest = rest_on(frame, "Save", 4);
    EXPECT_EQ(rest.open, (std::vector<bool>{false, false, true, true}));
    ASSERT_TRUE(rest.asked[0] && rest.asked[1]);
    EXPECT_NEAR(*rest.asked[0], 0.3, 1e-6);  // the rest of the delay
    EXPECT_NEAR(*rest.asked[1], 0.1, 1e-6);
    EXPECT_FALSE(rest.asked[2]);
}

// A click on a button that opens a sheet under it must not leave the tooltip over the sheet: the
// press puts the tooltip away until the pointer has left the button and rested on it again.
TEST(HoverTooltip, APressPutsItAwayUntilThePointerLeaves) {
    HeadlessFrame frame;
    const auto step = [&](ImVec2 at, bool down) {
        frame.begin(at, down, 0.2f);
        hover_tooltip(reserve("w", ImVec2(30, 26), Sense::Click), "Layers", std::nullopt, DARK);
        frame.end();
        return tooltip_open();
    };
    const ImVec2 on(10, 10), off(200, 200);
    std::vector<bool> open;
    for (const bool down : {false, false, false, false, true, true, false, false, false, false}) {
        open.push_back(step(on, down));
    }
    EXPECT_EQ(open, (std::vector<bool>{false, false, false, true, false, false, false, false, false,
                                       false}));
    step(off, false);
    open.clear();
    for (int i = 0; i < 4; ++i) open.push_back(step(on, false));
    EXPECT_EQ(open, (std::vector<bool>{false, false, true, true}));
    ui_repaint_request() = {};
}

TEST(HoverTooltip, AnEmptyLabelHasNoTooltip) {
    HeadlessFrame frame;
    const Rest rest = rest_on(frame, "", 4);
    EXPECT_EQ(rest.open, (std::vector<bool>{false, false, false, false}));
    for (const auto& asked : rest.asked) EXPECT_FALSE(asked);
}

TEST(TooltipBody, TheShortcutSitsInAnEighteenPointChip) {
    HeadlessFrame frame;
    frame.begin();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    tooltip_body("Save", "Ctrl+S", DARK);
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    // The chip follows the label 8 points on; the line is the chip's height.
    const float label_w = text_size(FontFamily::Proportional, 12, "Save").x;
    const float chip_w = text_size(FontFamily::SansMedium, 11, "Ctrl+S").x + 10;
    EXPECT_FLOAT_EQ(w->DC.CursorMaxPos.x - start.x, label_w + 8 + chip_w);
    EXPECT_FLOAT_EQ(w->DC.CursorPos.y - start.y, 18);
    frame.end();
}

TEST(PopupAnchor, StoredRectOrTheCornerSquare) {
    HeadlessFrame frame;
    frame.begin();
    ImGuiContext& ctx = *ImGui::GetCurrentContext();
    EXPECT_EQ(popup_anchor(ctx, "menu"), (AnchorRect{740, 10, 770, 40}));
    const AnchorRect layers{12.5f, 3, 42.5f, 29};
    store_popup_anchor(ctx, "layers", layers);
    EXPECT_EQ(popup_anchor(ctx, "layers"), layers);
    store_popup_anchor(ctx, "layers", {1, 2, 3, 4});  // replaced
    EXPECT_EQ(popup_anchor(ctx, "layers"), (AnchorRect{1, 2, 3, 4}));
    EXPECT_EQ(popup_anchor(ctx, "menu").left, 740);  // other names untouched
    frame.end();
}

TEST(PopupAnchor, TheUsableEdgeIsRoundedToAThirtySecond) {
    HeadlessFrame frame;
    ImGui::GetIO().DisplaySize = ImVec2(800.01f, 600);
    frame.begin();
    EXPECT_EQ(popup_anchor(*ImGui::GetCurrentContext(), "color").left, 740);
    frame.end();
}

}  // namespace
}  // namespace ivelorn
