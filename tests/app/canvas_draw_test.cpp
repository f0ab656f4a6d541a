#include "app/workspace/canvas_draw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ivelorn {
namespace {

const ViewRect RECT{0, 0, 1280, 820};

TEST(CanvasShadow, CornersPushedAlongTheDiagonalAndLowered) {
    const Quad q = {Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}};
    const FlatQuad s = draw_canvas_shadow(q, 2.0f, {0, 0, 0, 18});
    EXPECT_NEAR(s.points[0].x, -2.0f, 1e-5f);
    EXPECT_NEAR(s.points[0].y, -1.0f, 1e-5f);
    EXPECT_NEAR(s.points[2].x, 12.0f, 1e-5f);
    EXPECT_NEAR(s.points[2].y, 13.0f, 1e-5f);
    // Spread 0 is exactly the canvas quad.
    EXPECT_EQ(draw_canvas_shadow(q, 0.0f, {}).points, q);
    // Turned by π/4 the quad turns with the canvas and is still lowered by s / 2 on the screen.
    View v;
    v.pan = {150, 100};
    v.rotation = 0.78539816f;
    const Quad turned = canvas_quad(v, RECT, 300, 200);
    const FlatQuad t = draw_canvas_shadow(turned, 6.0f, {});
    float dy = 0.0f;
    for (int i = 0; i < 4; ++i) dy += t.points[i].y - turned[i].y;
    EXPECT_NEAR(dy / 4.0f, 3.0f, 1e-3f);  // the outward pushes cancel; the drop remains
}

TEST(Checkerboard, SquaresStayOnTheScreenGridWithNoPartialSquares) {
    View v;
    v.pan = {150, 100};
    for (float shift : {0.0f, 5.0f, 7.5f}) {
        View moved = v;
        pan_view_by(moved, RECT, {shift, shift});
        const Quad q = canvas_quad(moved, RECT, 300, 200);
        const auto squares = checker_squares(q, RECT);
        ASSERT_FALSE(squares.empty());
        for (const Vec2 s : squares) {
            EXPECT_EQ(std::fmod(s.x, 12.0f), 0.0f);
            EXPECT_EQ(std::fmod(s.y, 12.0f), 0.0f);
            EXPECT_EQ((int(s.x / 12) + int(s.y / 12)) % 2, 0);
            EXPECT_GE(s.x, q[0].x);
            EXPECT_LE(s.x + 12, q[2].x);
            EXPECT_GE(s.y, q[0].y);
            EXPECT_LE(s.y + 12, q[2].y);
        }
    }
}

TEST(Checkerboard, CostFollowsTheVisibleAreaAtZoom64OnTheLargestCanvas) {
    View v;
    v.pan = {8192, 8192};
    v.zoom = 64;
    v.rotation = 0.3f;
    const Quad q = canvas_quad(v, RECT, 16384, 16384);
    const auto squares = checker_squares(q, RECT);
    // Half the 12-point squares meeting a 1280 x 820 window, give or take the edges.
    EXPECT_LE(squares.size(), size_t((1280 / 12 + 2) * (820 / 12 + 2) / 2 + 60));
    EXPECT_GE(squares.size(), size_t(3000));
    // A canvas entirely off the view costs nothing.
    View off;
    off.pan = {-100000, 0};
    EXPECT_TRUE(checker_squares(canvas_quad(off, RECT, 300, 200), RECT).empty());
}

TEST(SymmetryGuides, SpokeCountsAndDirections) {
    View v;
    v.pan = {150, 100};
    EXPECT_EQ(symmetry_guides(v, RECT, 300, 200, 4, 1).size(), 2u);
    EXPECT_EQ(symmetry_guides(v, RECT, 300, 200, 4, 40).size(), 32u);
    const auto radial = symmetry_guides(v, RECT, 300, 200, 4, 4);
    EXPECT_LT(radial[0][3], radial[0][1]);  // the first spoke points to the top
    EXPECT_NEAR(radial[0][2], radial[0][0], 1e-3f);
    const auto quadrant = symmetry_guides(v, RECT, 300, 200, 3, 0);
    ASSERT_EQ(quadrant.size(), 2u);
    EXPECT_EQ(quadrant[0][0], quadrant[0][2]);  // vertical first
    EXPECT_TRUE(symmetry_guides(v, RECT, 300, 200, 0, 0).empty());
}

}  // namespace
}  // namespace ivelorn
