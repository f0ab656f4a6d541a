#include "app/workspace/toolbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ivelorn {
namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

struct LineCase {
    std::optional<View> view;
    const char* line;
};

TEST(ViewLine, Table) {
    const LineCase cases[] = {
        // Turned by 350° and mirrored: the turn reads as -10°.
        {View{{}, 0.5f, 350.0f * DEG, true}, "1920 × 1080   50%   -10°   ⇋"},
        {View{{}, 0.5f, 0.0f, false}, "1920 × 1080   50%"},
        // A pending fit reads as 100 %, upright and not mirrored.
        {std::nullopt, "1920 × 1080   100%"},
        // Halves of a percent and of a degree round away from zero.
        {View{{}, 0.125f, 0.0f, false}, "1920 × 1080   13%"},
        {View{{}, 0.005f, 0.0f, false}, "1920 × 1080   0%"},
        {View{{}, 64.0f, 180.0f * DEG, false}, "1920 × 1080   6400%   180°"},
        {View{{}, 1.0f, 181.0f * DEG, false}, "1920 × 1080   100%   -179°"},
        // Less than half a degree either way of upright shows no turn.
        {View{{}, 1.0f, 0.4f * DEG, false}, "1920 × 1080   100%"},
        {View{{}, 1.0f, 359.6f * DEG, false}, "1920 × 1080   100%"},
        {View{{}, 1.0f, 0.0f, true}, "1920 × 1080   100%   ⇋"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(view_line(1920, 1080, c.view), c.line);
    }
    EXPECT_EQ(view_line(1, 16384, std::nullopt), "1 × 16384   100%");
}

TEST(WholeDegrees, OddInputs) {
    EXPECT_EQ(whole_degrees(std::numeric_limits<float>::quiet_NaN()), 0);
    // Beyond the 32-bit range: its limits, 2147483647 % 360 = 127, -2147483648 % 360 = -128.
    EXPECT_EQ(whole_degrees(std::numeric_limits<float>::infinity()), 127);
    EXPECT_EQ(whole_degrees(-std::numeric_limits<float>::infinity()), -128);
    EXPECT_EQ(whole_degrees(-10.0f * DEG), -10);
    // The remainder keeps the dividend's sign and only the upper half turn is folded (the view
    // keeps its rotation in [0, 2π), so a negative one comes only from outside).
    EXPECT_EQ(whole_degrees(-190.0f * DEG), -190);
    EXPECT_EQ(whole_degrees(-370.0f * DEG), -10);
    EXPECT_EQ(whole_degrees(720.0f * DEG), 0);
}

}  // namespace
}  // namespace ivelorn
