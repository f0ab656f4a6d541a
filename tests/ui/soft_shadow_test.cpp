#include "ui/soft_shadow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

// Whether the triangle a-b-c covers p (edges included).
bool covers(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 p) {
    const auto side = [](ImVec2 u, ImVec2 v, ImVec2 q) {
        return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
    };
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// The shadow's alpha at p as the mesh draws it (the first triangle covering p), or -1 where no
// triangle does.
float alpha_at(const ImDrawList& list, int first_index, ImVec2 p) {
    for (int i = first_index; i + 2 < list.IdxBuffer.Size; i += 3) {
        const ImDrawVert& a = list.VtxBuffer[list.IdxBuffer[i]];
        const ImDrawVert& b = list.VtxBuffer[list.IdxBuffer[i + 1]];
        const ImDrawVert& c = list.VtxBuffer[list.IdxBuffer[i + 2]];
        if (!covers(a.pos, b.pos, c.pos, p)) continue;
        // Barycentric interpolation, as the GPU shades it.
        const float den =
            (b.pos.y - c.pos.y) * (a.pos.x - c.pos.x) + (c.pos.x - b.pos.x) * (a.pos.y - c.pos.y);
        if (std::abs(den) < 1e-6f) continue;
        const float wa =
            ((b.pos.y - c.pos.y) * (p.x - c.pos.x) + (c.pos.x - b.pos.x) * (p.y - c.pos.y)) / den;
        const float wb =
            ((c.pos.y - a.pos.y) * (p.x - c.pos.x) + (a.pos.x - c.pos.x) * (p.y - c.pos.y)) / den;
        const auto alpha = [](const ImDrawVert& v) { return float(v.col >> IM_COL32_A_SHIFT); };
        return wa * alpha(a) + wb * alpha(b) + (1 - wa - wb) * alpha(c);
    }
    return -1.0f;
}

TEST(SoftShadow, BlurredShapeFadesSmoothlyAndFollowsTheCorners) {
    const ImVec2 min(100, 100), max(300, 200);
    // Deep inside: full; far outside: nothing; on the edge of a blurred straight side: half.
    EXPECT_NEAR(blurred_rounded_rect(ImVec2(200, 150), min, max, 10, 8), 1.0f, 5e-3f);
    EXPECT_NEAR(blurred_rounded_rect(ImVec2(200, 260), min, max, 10, 8), 0.0f, 1e-3f);
    EXPECT_NEAR(blurred_rounded_rect(ImVec2(200, 200), min, max, 10, 8), 0.5f, 0.02f);
    // Outward from the bottom edge the shade falls off steadily, without steps.
    float last = blurred_rounded_rect(ImVec2(200, 189), min, max, 10, 8);
    for (float y = 190; y <= 230; y += 1) {
        const float v = blurred_rounded_rect(ImVec2(200, y), min, max, 10, 8);
        EXPECT_LE(v, last + 1e-5f) << y;
        EXPECT_LT(last - v, 0.06f) << y;  // at most a small change per point
        last = v;
    }
    // Sharp: a rounded corner leaves its corner point out.
    EXPECT_EQ(blurred_rounded_rect(ImVec2(101, 101), min, max, 10, 0), 0.0f);
    EXPECT_EQ(blurred_rounded_rect(ImVec2(110, 110), min, max, 10, 0), 1.0f);
}

// The shadow around a frame: none of it inside the frame (the frame's fill, outline and scroll
// bars stay as they are), and outside the rounded corners, where the old square clip showed the
// canvas through a notch, it is there and as strong as beside the corner.
TEST(SoftShadow, AroundTheFrameOnlyAndIntoTheCornerNotch) {
    HeadlessFrame frame;
    frame.begin();
    ImDrawList& list = *frame.list();
    const int first = list.IdxBuffer.Size;
    const ImVec2 min(200, 150), max(500, 400);
    const Shadow s{Color32{0, 0, 0, 128}, 0, 12, 34, 0};
    draw_shadow_around(&list, min, max, 10.0f, s);
    EXPECT_GT(list.IdxBuffer.Size, first);
    for (const ImVec2 inside : {ImVec2(350, 275), ImVec2(205, 390), ImVec2(495, 155)}) {
        EXPECT_LT(alpha_at(list, first, inside), 0.0f) << inside.x << "," << inside.y;
    }
    // Just outside the bottom-left corner's curve, inside the square corner.
    const float notch = alpha_at(list, first, ImVec2(201, 399));
    const float beside = alpha_at(list, first, ImVec2(199, 380));
    EXPECT_GT(notch, 10.0f);
    EXPECT_NEAR(notch, beside, 15.0f);
    // Below the frame the shade is strong near it and gone far away.
    EXPECT_GT(alpha_at(list, first, ImVec2(350, 405)), 40.0f);
    EXPECT_LT(alpha_at(list, first, ImVec2(350, 460)), 2.0f);
    frame.end();
}

}  // namespace
}  // namespace ivelorn
