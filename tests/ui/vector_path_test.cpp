#include "ui/vector_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/icon_paths.h"

namespace ivelorn {
namespace {

std::string verbs(const std::optional<VectorPath>& path) {
    if (!path) return "none";
    std::string out;
    for (const PathSegment& s : path->segments) out += "MLCZ"[int(s.verb)];
    return out;
}

TEST(ParseIconPath, CommandsBecomeMovesLinesCubicsAndCloses) {
    struct Case {
        const char* data;
        const char* want;
    } cases[] = {
        {"M1 1L2 2", "ML"},
        {"M1 1 2 2 3 3", "MLL"},        // pairs after a move are lines
        {"M1 1M5 5L6 6", "ML"},         // two moves: the second stays
        {"M1 1L2 2ZZ", "MLZ"},          // a second close adds nothing
        {"M1 1L2 2zl1 1", "MLZML"},     // drawing after a close restarts at the start
        {"M0 0Q5 5 10 0T20 0", "MCC"},  // quadratics as cubics
        {"M0 0C1 1 2 2 3 3S5 5 6 6", "MCC"},
        {"M0 0H5V5h-5v-5", "MLLLL"},
        {"M10 10a5 5 0 1 1-10 0", "MCC"},  // a half turn: two quarter cubics
        {"M0 0L5 5 x 7 7", "ML"},          // a syntax error keeps what was read
        {"M0 0L5", "none"},                // ... here nothing drawable: none
        {"", "none"},
        {"M1 1", "none"},
        {"L1 1", "none"},  // a path must begin with a move
        {"5 5", "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verbs(parse_icon_path(c.data)), c.want) << c.data;
    }
}

TEST(ParseIconPath, RelativeAndReflectedPointsAreAbsolute) {
    const auto path = parse_icon_path("m1 2l3 4c1 0 2 0 2 2s2 2 2 0q1-1 2 0t2 0");
    ASSERT_TRUE(path);
    const auto& s = path->segments;
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[1].p[0], (Vec2{4, 6}));
    EXPECT_EQ(s[2].p[2], (Vec2{6, 8}));
    // S reflects the previous second control point (6, 6) about the current point (6, 8).
    EXPECT_EQ(s[3].p[0], (Vec2{6, 10}));
    EXPECT_EQ(s[3].p[2], (Vec2{8, 8}));
    // Q from (8, 8) with control (9, 7) to (10, 8): cubic controls at 2/3 towards (9, 7).
    EXPECT_NEAR(s[4].p[0].x, 8 + 2.0 / 3, 1e-5);
    EXPECT_NEAR(s[4].p[0].y, 8 - 2.0 / 3, 1e-5);
    // T reflects (9, 7) about (10, 8) to (11, 9) and ends at (12, 8).
    EXPECT_NEAR(s[5].p[0].x, 10 + 2.0 / 3, 1e-5);
    EXPECT_NEAR(s[5].p[0].y, 8 + 2.0 / 3, 1e-5);
    EXPECT_EQ(s[5].p[2], (Vec2{12, 8}));
}

TEST(ParseIconPath, ArcsFollowTheCircle) {
    // The Ellipse icon: a full circle of radius 6.5 around (10, 10) in two half arcs.
    const auto path = parse_icon_path(icon_data(Icon::Ellipse).stroke);
    ASSERT_TRUE(path);
    int cubics = 0;
    Vec2 from = path->segments[0].p[0];
    for (const PathSegment& s : path->segments) {
        if (s.verb != PathVerb::Cubic) continue;
        ++cubics;
        // Both the end and the curve's midpoint lie on the circle.
        const Vec2 mid{(from.x + 3 * s.p[0].x + 3 * s.p[1].x + s.p[2].x) / 8,
                       (from.y + 3 * s.p[0].y + 3 * s.p[1].y + s.p[2].y) / 8};
        EXPECT_NEAR(std::hypot(s.p[2].x - 10, s.p[2].y - 10), 6.5, 1e-4);
        EXPECT_NEAR(std::hypot(mid.x - 10, mid.y - 10), 6.5, 2e-3);
        from = s.p[2];
    }
    EXPECT_EQ(cubics, 4);
    // Compact flags ("a1 1 0 0110 10") and radii too small to reach are both read.
    EXPECT_EQ(verbs(parse_icon_path("M0 0a1 1 0 0110 0")), "MCC");
    EXPECT_EQ(verbs(parse_icon_path("M0 0a0 0 0 0 1 10 0")), "ML");  // zero radius: a line
}

TEST(IconPaths, EveryIconParsesWhole) {
    for (int i = 0; i < ICON_COUNT; ++i) {
        const IconPaths& p = icon_paths[size_t(i)];
        EXPECT_TRUE(p.stroke.empty() || parse_icon_path(p.stroke)) << p.name;
        EXPECT_TRUE(p.fill.empty() || parse_icon_path(p.fill)) << p.name;
        EXPECT_FALSE(p.stroke.empty() && p.fill.empty()) << p.name;
    }
    EXPECT_EQ(icon_data(Icon::Frame).name, "Frame");
    EXPECT_EQ(icon_data(Icon::Eye).name, "Eye");
}

}  // namespace
}  // namespace ivelorn
