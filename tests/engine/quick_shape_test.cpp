#include "engine/quick_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace ivelorn {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// A hand-drawn path through the given corners: `per_segment` samples per segment (the last corner
// itself not sampled, as a hand stops just short of it), each pushed off the line by a small
// wobble w = wobble * sin(0.7 k) along (1, -1).
std::vector<StrokeSample> drawn(const std::vector<Vec2>& corners, int per_segment, float wobble) {
    std::vector<StrokeSample> out;
    int k = 0;
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const Vec2 a = corners[i];
        const Vec2 b = corners[i + 1];
        for (int j = 0; j < per_segment; ++j, ++k) {
            const float t = float(j) / float(per_segment);
            const float w = wobble * std::sin(0.7f * float(k));
            out.push_back({a.x + (b.x - a.x) * t + w, a.y + (b.y - a.y) * t - w, 0.8f});
        }
    }
    return out;
}

// An ellipse drawn once round from angle 0, the end just short of the start.
std::vector<StrokeSample> drawn_ellipse(Vec2 c, float a, float b, float rot, int n, float wobble) {
    std::vector<StrokeSample> out;
    for (int i = 0; i < n; ++i) {
        const float t = 2.0f * PI * float(i) / float(n);
        const float w = wobble * std::sin(1.3f * float(i));
        const float x = (a + w) * std::cos(t);
        const float y = (b + w) * std::sin(t);
        out.push_back({c.x + x * std::cos(rot) - y * std::sin(rot),
                       c.y + x * std::sin(rot) + y * std::cos(rot), 0.8f});
    }
    return out;
}

std::vector<Vec2> square_path(Vec2 at, float w, float h) {
    return {at, {at.x + w, at.y}, {at.x + w, at.y + h}, {at.x, at.y + h}, at};
}

float dist(Vec2 p, Vec2 q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

TEST(RecogniseShape, TooSmallOrTooFewGivesNone) {
    const std::vector<std::vector<StrokeSample>> cases = {
        {},
        {{10, 10, 1}},
        {{10, 10, 1}, {200, 10, 1}},                         // two samples, however long
        {{10, 10, 1}, {15, 10, 1}, {20, 10, 1}},             // path 10 < 12
        {{0, 0, 1}, {5, 0, 1}, {0, 0.5f, 1}, {5, 0.5f, 1}},  // path 15 but diagonal 5 < 8
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(recognise_shape(cases[i])) << i;
}

TEST(RecogniseShape, NearlyStraightStrokeIsLineFromExactEnds) {
    const std::vector<StrokeSample> s = drawn({{10, 20}, {310, 120}, {310.5f, 120.5f}}, 40, 2.0f);
    const auto q = recognise_shape(s);
    ASSERT_TRUE(q);
    const auto* line = std::get_if<QuickShape::Line>(&q->shape);
    ASSERT_TRUE(line) << quick_shape_debug(*q);
    EXPECT_EQ(line->start, (Vec2{s.front().x, s.front().y}));
    EXPECT_EQ(line->end, (Vec2{s.back().x, s.back().y}));
}

TEST(RecogniseShape, ZigZagIsPolylineOfItsCorners) {
    const std::vector<Vec2> corners = {{0, 0}, {100, 80}, {200, 0}, {300, 80}, {300.5f, 80.5f}};
    const auto q = recognise_shape(drawn(corners, 30, 1.0f));
    ASSERT_TRUE(q);
    const auto* chain = std::get_if<QuickShape::Polyline>(&q->shape);
    ASSERT_TRUE(chain) << quick_shape_debug(*q);
    ASSERT_EQ(chain->points.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(dist(chain->points[i], corners[i]), 2.0f) << i;

    // Six corners are too many for an open chain.
    std::vector<Vec2> saw;
    for (int i = 0; i < 7; ++i) saw.push_back({float(i) * 60.0f, i % 2 ? 90.0f : 0.0f});
    saw.push_back({360.5f, 0.5f});
    EXPECT_FALSE(recognise_shape(drawn(saw, 30, 0.0f)));
}

TEST(RecogniseShape, EndNearTheStartOverAShortPathIsOpen) {
    // The end is within 10 px of the start, but the path (12.09) is not longer than 1.1 x the box
    // diagonal (10.99): a short hooked line, not a loop.
    const std::vector<StrokeSample> s = {{0, 0, 1}, {1, -1.34f, 1}, {6.67f, 7.4f, 1}};
    const auto q = recognise_shape(s);
    ASSERT_TRUE(q);
    EXPECT_EQ(quick_shape_debug(*q), "Line((0.0, 0.0), (6.67, 7.4))");
}

TEST(RecogniseShape, CircleSnapsAndFlatLoopKeepsItsAxes) {
    const auto circle = recognise_shape(drawn_ellipse({300, 200}, 80, 76, 0.0f, 90, 1.5f));
    ASSERT_TRUE(circle);
    const auto* c = std::get_if<QuickShape::Ellipse>(&circle->shape);
    ASSERT_TRUE(c) << quick_shape_debug(*circle);
    EXPECT_EQ(c->a, c->b);
    EXPECT_NEAR(c->a, 78.0f, 2.0f);
    EXPECT_NEAR(c->c.x, 300.0f, 1.0f);
    EXPECT_NEAR(c->c.y, 200.0f, 1.0f);

    const auto flat = recognise_shape(drawn_ellipse({300, 200}, 120, 50, 0.4f, 120, 1.0f));
    ASSERT_TRUE(flat);
    const auto* e = std::get_if<QuickShape::Ellipse>(&flat->shape);
    ASSERT_TRUE(e) << quick_shape_debug(*flat);
    EXPECT_NEAR(e->a, 120.0f, 2.0f);
    EXPECT_NEAR(e->b, 50.0f, 2.0f);
    EXPECT_NEAR(e->rot, 0.4f, 0.02f);
}

// Corners of a recognised rectangle: exact right angles, matching the drawn size.
void expect_rectangle(const QuickShape& q, float w, float h) {
    const auto* poly = std::get_if<QuickShape::Polygon>(&q.shape);
    ASSERT_TRUE(poly) << quick_shape_debug(q);
    ASSERT_EQ(poly->points.size(), 4u);
    const auto& p = poly->points;
    for (size_t i = 0; i < 4; ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % 4], c = p[(i + 2) % 4];
        const float dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
        EXPECT_NEAR(dot / (dist(a, b) * dist(b, c)), 0.0f, 1e-5f) << quick_shape_debug(q);
    }
    // The frame follows the first simplified edge, which may lean a degree or two off the drawn
    // one; the covering rectangle grows by that much.
    const float e0 = dist(p[0], p[1]), e1 = dist(p[1], p[2]);
    EXPECT_NEAR(std::max(e0, e1), std::max(w, h), 8.0f);
    EXPECT_NEAR(std::min(e0, e1), std::min(w, h), 8.0f);
}

TEST(RecogniseShape, SquareAndRectangleAreSquared) {
    const auto square = recognise_shape(drawn(square_path({100, 100}, 150, 150), 25, 1.5f));
    ASSERT_TRUE(square);
    expect_rectangle(*square, 150, 150);
    const auto rect = recognise_shape(drawn(square_path({50, 300}, 240, 110), 30, 1.5f));
    ASSERT_TRUE(rect);
    expect_rectangle(*rect, 240, 110);
}

TEST(RecogniseShape, BentSquareKeepsItsCorners) {
    // One corner pulled out so far that its angle is well past 105 degrees.
    const std::vector<Vec2> path = {{100, 100}, {250, 100}, {300, 300}, {100, 250}, {100, 100}};
    const auto q = recognise_shape(drawn(path, 30, 0.0f));
    ASSERT_TRUE(q);
    const auto* poly = std::get_if<QuickShape::Polygon>(&q->shape);
    ASSERT_TRUE(poly) << quick_shape_debug(*q);
    ASSERT_EQ(poly->points.size(), 4u);
    for (const Vec2 corner : poly->points) {
        float nearest = INFINITY;
        for (size_t i = 0; i < 4; ++i) nearest = std::min(nearest, dist(corner, path[i]));
        EXPECT_LT(nearest, 1.0f) << quick_shape_debug(*q);
    }
}

TEST(RecogniseShape, TriangleIsPolygonOfThreeCorners) {
    const std::vector<Vec2> path = {{200, 50}, {350, 300}, {50, 300}, {200, 50}};
    const auto q = recognise_shape(drawn(path, 30, 1.0f));
    ASSERT_TRUE(q);
    const auto* poly = std::get_if<QuickShape::Polygon>(&q->shape);
    ASSERT_TRUE(poly) << quick_shape_debug(*q);
    ASSERT_EQ(poly->points.size(), 3u);
}

TEST(RecogniseShape, EqualFitsGoToTheEllipse) {
    // Four samples on the corners of a diamond: the polygon through them and the fitted circle
    // both pass through every sample exactly, so both residuals are 0.
    const std::vector<StrokeSample> s = {{104, 100, 1}, {100, 104, 1}, {96, 100, 1}, {100, 96, 1}};
    const auto q = recognise_shape(s);
    ASSERT_TRUE(q);
    EXPECT_EQ(quick_shape_debug(*q), "Ellipse { c: (100.0, 100.0), a: 4.0, b: 4.0, rot: 0.0 }");
}

TEST(RecogniseShape, ScribbledLoopIsNone) {
    // A closed star of many spikes: neither an ellipse nor a polygon of at most 6 corners.
    std::vector<Vec2> star;
    for (int i = 0; i <= 16; ++i) {
        const float r = i % 2 ? 40.0f : 150.0f;
        const float t = 2.0f * PI * float(i) / 16.0f;
        star.push_back({300 + r * std::cos(t), 300 + r * std::sin(t)});
    }
    EXPECT_FALSE(recognise_shape(drawn(star, 10, 0.0f)));
}

TEST(SimplifyPolyline, KeepsShortListsAndTheNeededCorners) {
    const std::vector<Vec2> two = {{1, 2}, {3, 4}};
    EXPECT_EQ(simplify_polyline(two, 5.0f), two);
    EXPECT_TRUE(simplify_polyline({}, 1.0f).empty());

    // Two equal maxima (index 1 and 3): splitting at the first leaves the rest within tolerance;
    // splitting at the last would have kept (30, 10) instead.
    const std::vector<Vec2> hump = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}};
    EXPECT_EQ(simplify_polyline(hump, 6.5f), (std::vector<Vec2>{{0, 0}, {10, 10}, {40, 0}}));
    // A tolerance equal to the largest distance drops everything between the ends.
    EXPECT_EQ(simplify_polyline(hump, 10.0f), (std::vector<Vec2>{{0, 0}, {40, 0}}));
}

TEST(SimplifyPolyline, NegativeOrNanToleranceCountsAsZero) {
    // Collinear points: every distance is 0, which no negative tolerance covers.
    const std::vector<Vec2> line = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    const std::vector<Vec2> ends = {{0, 0}, {3, 3}};
    for (const float tolerance : {-1.0f, -1e-30f, -INFINITY, NAN}) {
        EXPECT_EQ(simplify_polyline(line, tolerance), ends) << tolerance;
    }
    const std::vector<Vec2> hump = {{0, 0}, {10, 10}, {20, 0}};
    EXPECT_EQ(simplify_polyline(hump, -5.0f), hump);
}

TEST(SimplifyPolyline, ClosedListSplitsAtThePointFarthestFromItsStart) {
    const std::vector<Vec2> loop = {{0, 0}, {50, 5}, {100, 0}, {50, 60}, {0, 0}};
    EXPECT_EQ(simplify_polyline(loop, 8.0f),
              (std::vector<Vec2>{{0, 0}, {100, 0}, {50, 60}, {0, 0}}));
}

// The textbook recursive form, for comparison.
std::vector<Vec2> simplify_recursive(const std::vector<Vec2>& p, float tolerance) {
    if (p.size() < 3) return p;
    float widest = 0.0f;
    size_t found = 0;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const Vec2 s = p.front(), e = p.back();
        const float dx = e.x - s.x, dy = e.y - s.y, d2 = dx * dx + dy * dy;
        float d = 0.0f;
        if (d2 < 1e-6f) {
            d = std::hypot(p[i].x - s.x, p[i].y - s.y);
        } else {
            const float t =
                std::clamp(((p[i].x - s.x) * dx + (p[i].y - s.y) * dy) / d2, 0.0f, 1.0f);
            d = std::hypot(p[i].x - (s.x + t * dx), p[i].y - (s.y + t * dy));
        }
        if (d > widest) {
            widest = d;
            found = i;
        }
    }
    if (tolerance >= widest) return {p.front(), p.back()};
    std::vector<Vec2> a = simplify_recursive({p.begin(), p.begin() + long(found) + 1}, tolerance);
    const std::vector<Vec2> b = simplify_recursive({p.begin() + long(found), p.end()}, tolerance);
    a.pop_back();
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SimplifyPolyline, SameAsTheRecursiveForm) {
    // Random walks on a coarse grid, so that repeated points, closed lists and equal distances
    // all occur.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    for (int round = 0; round < 500; ++round) {
        std::vector<Vec2> p;
        const size_t n = 3 + next() % 60;
        for (size_t i = 0; i < n; ++i) p.push_back({float(next() % 9), float(next() % 9)});
        if (round % 3 == 0) p.push_back(p.front());
        const float tolerance = float(next() % 5) * 0.75f;
        ASSERT_EQ(simplify_polyline(p, tolerance), simplify_recursive(p, tolerance)) << round;
    }
}

TEST(SquareRectangle, RightAnglesAreSquaredAndSharpOnesRefused) {
    const std::array<Vec2, 4> skewed = {Vec2{0, 0}, {100, 2}, {98, 52}, {-1, 49}};
    const auto r = square_rectangle(skewed);
    ASSERT_TRUE(r);
    const float t = std::atan2(2.0f, 100.0f);
    EXPECT_NEAR(std::atan2((*r)[1].y - (*r)[0].y, (*r)[1].x - (*r)[0].x), t, 1e-6f);

    const std::array<Vec2, 4> axis = {Vec2{10, 10}, {30, 11}, {31, 40}, {9, 40}};
    EXPECT_TRUE(square_rectangle(axis));
    const std::array<Vec2, 4> kite = {Vec2{0, 0}, {100, 0}, {150, 100}, {0, 60}};
    EXPECT_FALSE(square_rectangle(kite));
}

TEST(QuickShapeDebug, LayoutAndNumbers) {
    struct Case {
        QuickShape shape;
        const char* text;
    };
    const Case cases[] = {
        {{QuickShape::Line{{1, 2.5f}, {-3, 400}}}, "Line((1.0, 2.5), (-3.0, 400.0))"},
        {{QuickShape::Polyline{{{0, 0}, {1e-5f, 2.5e16f}, {0.0001f, 1e16f}}}},
         "Polyline([(0.0, 0.0), (1e-5, 2.5e16), (0.0001, 1e16)])"},
        {{QuickShape::Polygon{{{0.1f, 9999999e8f}, {-0.3f, 1.5e-7f}, {3, 4}}}},
         "Polygon([(0.1, 999999900000000.0), (-0.3, 1.5e-7), (3.0, 4.0)])"},
        {{QuickShape::Ellipse{{10.5f, -2}, 30, 20.25f, -0.5f}},
         "Ellipse { c: (10.5, -2.0), a: 30.0, b: 20.25, rot: -0.5 }"},
        {{QuickShape::Ellipse{{0, 0}, std::numeric_limits<float>::quiet_NaN(), 1, 0}},
         "Ellipse { c: (0.0, 0.0), a: NaN, b: 1.0, rot: 0.0 }"},
    };
    for (const Case& c : cases) EXPECT_EQ(quick_shape_debug(c.shape), c.text);
}

}  // namespace
}  // namespace ivelorn
