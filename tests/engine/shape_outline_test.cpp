/*
 * Checks how quick shapes are turned into lists of closely spaced points. Straight runs are cut
 * into equal steps of at most 2 px, and ellipses into segments whose number follows from their
 * radii. Closed shapes go once round and then one step further, so their last points repeat the
 * first ones. The tests pin both the number of points and their places.
 */
#include "engine/shape_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ivelorn {
namespace {

float dist(Vec2 p, Vec2 q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

TEST(DensifyOutline, StepsOfAtMostTwoPixelsEndingOnEachPoint) {
    EXPECT_TRUE(densify_outline({}).empty());
    const std::vector<Vec2> one = {{3, 4}};
    // A single point has no run to divide and comes back once.
    EXPECT_EQ(densify_outline(one), one);

    const std::vector<Vec2> run = {{0, 0}, {7, 0}, {7, 0}, {7, 3}};
    // 7 px: 4 steps of 1.75; a zero-length run: one copy; 3 px: 2 steps.
    EXPECT_EQ(densify_outline(run),
              (std::vector<Vec2>{
                  {0, 0}, {1.75f, 0}, {3.5f, 0}, {5.25f, 0}, {7, 0}, {7, 0}, {7, 1.5f}, {7, 3}}));
}

TEST(ShapeOutline, PointCounts) {
    struct Case {
        QuickShape shape;
        size_t count;
    };
    // A run of 10 px is 5 steps, plus the start point: 6. Ellipses have (rx + ry) * 1.6 segments,
    // held between 48 and 4000, plus 2 points: radii of 10 give 32, raised to 48, hence 50. The
    // square has 4 * 10 steps, the start point and one step further: 42. A zero-length run still
    // adds one copy, so the one-point polygon gives 3.
    const Case cases[] = {
        {{QuickShape::Line{{5, 5}, {15, 5}}}, 6},
        {{QuickShape::Line{{5, 5}, {5, 5}}}, 2},
        {{QuickShape::Polyline{{{0, 0}, {10, 0}, {10, 4}}}}, 8},
        {{QuickShape::Ellipse{{50, 50}, 10, 10, 0}}, 50},
        {{QuickShape::Ellipse{{50, 50}, 100, 40, 0.3f}}, 226},  // (100 + 40) * 1.6 = 224
        {{QuickShape::Ellipse{{0, 0}, 2000, 2000, 0}}, 4002},
        {{QuickShape::Ellipse{{0, 0}, INFINITY, 1, 0}}, 4002},
        {{QuickShape::Polygon{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}}, 42},
        {{QuickShape::Polygon{{{3, 3}}}}, 3},
        {{QuickShape::Polygon{}}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shape_outline_points(c.shape).size(), c.count) << quick_shape_debug(c.shape);
    }
}

TEST(ShapeOutline, LineEndsOnItsEndPoint) {
    const std::vector<Vec2> p = shape_outline_points({QuickShape::Line{{5, 5}, {15, 5}}});
    ASSERT_EQ(p.size(), 6u);
    for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i], (Vec2{5.0f + 2.0f * float(i), 5}));
}

TEST(ShapeOutline, CircleGoesOnceRoundAndOneSegmentFurther) {
    const std::vector<Vec2> p = shape_outline_points({QuickShape::Ellipse{{50, 60}, 10, 10, 0}});
    ASSERT_EQ(p.size(), 50u);
    EXPECT_NEAR(p[0].x, 60.0f, 1e-5f);
    EXPECT_NEAR(p[0].y, 60.0f, 1e-5f);
    // With 48 segments, point 48 closes the circle and point 49 lies on point 1.
    EXPECT_LT(dist(p[48], p[0]), 1e-4f);
    EXPECT_LT(dist(p[49], p[1]), 1e-4f);
    for (const Vec2 q : p) EXPECT_NEAR(dist(q, {50, 60}), 10.0f, 1e-4f);

    // A rotated ellipse starts at the end of its long axis.
    const std::vector<Vec2> e =
        shape_outline_points({QuickShape::Ellipse{{0, 0}, 30, 10, 1.5707964f}});
    // A quarter turn carries the start from (30, 0) to (0, 30).
    EXPECT_NEAR(e[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(e[0].y, 30.0f, 1e-5f);
}

TEST(ShapeOutline, SquareGoesRoundAndOneStepAlongTheFirstEdge) {
    const std::vector<Vec2> p =
        shape_outline_points({QuickShape::Polygon{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}});
    ASSERT_EQ(p.size(), 42u);
    EXPECT_EQ(p[0], (Vec2{0, 0}));
    // Each 20 px edge takes 10 steps, so the corners sit at multiples of 10 and point 40 is the
    // start again.
    EXPECT_EQ(p[10], (Vec2{20, 0}));
    EXPECT_EQ(p[20], (Vec2{20, 20}));
    EXPECT_EQ(p[30], (Vec2{0, 20}));
    EXPECT_EQ(p[40], (Vec2{0, 0}));
    EXPECT_EQ(p[41], (Vec2{2, 0}));
}

}  // namespace
}  // namespace ivelorn
