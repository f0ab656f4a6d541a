#include "engine/stroke.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ivelorn {
namespace {

Brush plain_brush(float size, float spacing, float taper = 0.0f) {
    Brush b;
    b.size = size;
    b.spacing = spacing;
    b.taper = taper;
    b.streamline = 0.0f;
    return b;
}

TEST(StrokeNew, StartsEmpty) {
    const Stroke s = stroke_new(Brush{}, {1, 2, 3}, true, true, 301, 200);
    EXPECT_EQ(s.centre, (StrokeCentre{150.5f, 100.0f}));
    EXPECT_EQ(s.symmetry, Symmetry{});
    EXPECT_TRUE(s.erase && s.alpha_lock);
    EXPECT_EQ(s.colour, (Rgb{1, 2, 3}));
    EXPECT_FALSE(s.anchor || s.smoothed || s.last_raw || s.selection);
    EXPECT_EQ(s.dab_count, 0u);
    EXPECT_TRUE(s.coverage.empty() && s.touched.empty() && s.samples.empty());
}

TEST(StrokeSegment, DabsAlongAStraightSegment) {
    struct Case {
        const char* what;
        float size, spacing, length;
        uint32_t dabs;  // after the first
        float carried;
    } cases[] = {
        {"1 px steps over 25 px", 10.0f, 0.1f, 25.0f, 25, 0.0f},
        {"spacing 0 steps 0.3 px", 10.0f, 0.0f, 3.0f, 10, 0.0f},
        {"size 0 steps 0.3 px", 0.0f, 0.1f, 3.0f, 10, 0.0f},
        {"part of a step is carried", 10.0f, 0.2f, 5.0f, 2, 1.0f},
    };
    for (const Case& c : cases) {
        Stroke s = stroke_new(plain_brush(c.size, c.spacing), {}, false, false, 200, 200);
        stroke_segment_to(s, {50.0f, 50.0f, 1.0f});
        EXPECT_EQ(s.dab_count, 1u) << c.what;
        stroke_segment_to(s, {50.0f + c.length, 50.0f, 1.0f});
        EXPECT_EQ(s.dab_count, 1 + c.dabs) << c.what;
        EXPECT_NEAR(s.carried, c.carried, 1e-4f) << c.what;
        EXPECT_EQ(s.anchor, (StrokeSample{50.0f + c.length, 50.0f, 1.0f})) << c.what;
    }
}

// A fast pen: two samples 200 px apart, pressure 0 then 1, with a brush whose size follows
// pressure. The smoothed pressure reaches 0.5 at the second sample, and each step comes from the
// previous dab's pressure, so the steps grow from the 0.3 px minimum to 5 px along the segment;
// spacing every dab by the anchor's pressure (0) instead would lay 200 / 0.3 = 666 dabs after the
// first.
TEST(StrokeSegment, StepsFollowThePressureInsideASegment) {
    Brush b = plain_brush(100.0f, 0.1f);
    b.size_pressure = 1.0f;
    b.buildup = true;
    Stroke s = stroke_new(b, {}, false, false, 300, 100);
    stroke_add_point(s, 10.0f, 50.0f, 0.0f);
    stroke_add_point(s, 210.0f, 50.0f, 1.0f);
    stroke_finish(s);
    EXPECT_EQ(s.dab_count, 154u);
    // Straight from pressure 0 to 1, the steps grow to 10 px: fewer dabs still.
    Stroke direct = stroke_new(b, {}, false, false, 300, 100);
    stroke_segment_to(direct, {10.0f, 50.0f, 0.0f});
    stroke_segment_to(direct, {210.0f, 50.0f, 1.0f});
    EXPECT_EQ(direct.dab_count, 92u);
}

TEST(StrokeSegment, TinyMovesKeepTheAnchor) {
    Stroke s = stroke_new(plain_brush(10.0f, 0.1f), {}, false, false, 200, 200);
    stroke_add_point(s, 10.0f, 10.0f, 1.0f);
    stroke_add_point(s, 10.0005f, 10.0f, 1.0f);
    EXPECT_EQ(s.dab_count, 1u);
    EXPECT_EQ(s.anchor->x, 10.0f);
    EXPECT_EQ(s.samples.size(), 2u);
    // Moving on later measures from the first sample: 2 px away gives two 1 px steps.
    stroke_add_point(s, 12.0f, 10.0f, 1.0f);
    EXPECT_EQ(s.dab_count, 3u);
}

TEST(StrokeSegment, TaperStartsShortAndReachesTheFullStep) {
    // Size 9, taper 2, a 4.5 px normal step: the first step is 0.15 of it and the steps grow until
    // 18 px of travelled steps.
    Brush b = plain_brush(9.0f, 0.5f, 2.0f);
    b.size_pressure = 0.0f;
    Stroke s = stroke_new(b, {}, false, false, 400, 200);
    stroke_segment_to(s, {10.0f, 10.0f, 1.0f});
    stroke_segment_to(s, {10.0f + 4.5f * 0.15f, 10.0f, 1.0f});
    EXPECT_EQ(s.dab_count, 2u);
    EXPECT_FLOAT_EQ(s.travelled, 4.5f * 0.15f);
    stroke_segment_to(s, {40.0f, 10.0f, 1.0f});
    ASSERT_GT(s.travelled, 18.0f);
    const float before = s.travelled;
    const uint32_t dabs = s.dab_count;
    stroke_segment_to(s, {130.0f, 10.0f, 1.0f});
    EXPECT_EQ(s.dab_count - dabs, 20u);
    EXPECT_NEAR(s.travelled - before, 20 * 4.5f, 1e-3f);
}

TEST(StrokeSegment, HugeOrNonFiniteInputEnds) {
    // A NaN or infinite sample is dropped; far-away coordinates are clamped, so the walk ends.
    Stroke s = stroke_new(plain_brush(10.0f, 1.0f), {}, false, false, 100, 100);
    stroke_add_point(s, NAN, 5.0f, 1.0f);
    stroke_add_point(s, 5.0f, INFINITY, 1.0f);
    stroke_add_point(s, 5.0f, 5.0f, NAN);
    EXPECT_TRUE(s.samples.empty());
    EXPECT_EQ(s.dab_count, 0u);
    stroke_add_point(s, 5.0f, 5.0f, 1.0f);
    stroke_add_point(s, 3e9f, 5.0f, 1.0f);
    EXPECT_EQ(s.anchor->x, 1'000'000.0f);
    EXPECT_EQ(s.dab_count, 1u + 99'999u);
    // Size 0 with a taper: no division of 0 by 0, the steps are the 0.3 px minimum.
    Stroke z = stroke_new(plain_brush(0.0f, 0.1f, 2.0f), {}, false, false, 100, 100);
    stroke_add_point(z, 10.0f, 10.0f, 1.0f);
    stroke_add_point(z, 13.0f, 10.0f, 1.0f);
    EXPECT_EQ(z.dab_count, 11u);
    // A NaN brush size or spacing still steps 0.3 px.
    Stroke n = stroke_new(plain_brush(NAN, NAN), {}, false, false, 100, 100);
    stroke_add_point(n, 10.0f, 10.0f, 1.0f);
    stroke_add_point(n, 13.0f, 10.0f, 1.0f);
    EXPECT_EQ(n.dab_count, 11u);
}

TEST(StrokeAddPoint, SmoothsPositionAndPressure) {
    struct Case {
        float streamline, want_x;
    } cases[] = {{0.0f, 20.0f}, {0.5f, 15.0f}, {1.0f, 10.7f}, {7.0f, 10.7f}};
    for (const Case& c : cases) {
        Brush b = plain_brush(10.0f, 0.1f);
        b.streamline = c.streamline;
        Stroke s = stroke_new(b, {}, false, false, 100, 100);
        stroke_add_point(s, 10.0f, 10.0f, 0.0f);
        stroke_add_point(s, 20.0f, 10.0f, 2.0f);  // pressure clamped to 1, then smoothed halfway
        EXPECT_FLOAT_EQ(s.smoothed->x, c.want_x) << c.streamline;
        EXPECT_EQ(s.smoothed->pressure, 0.5f);
        EXPECT_EQ(s.last_raw, (StrokeSample{20.0f, 10.0f, 1.0f}));
        EXPECT_EQ(s.samples.back().pressure, 2.0f);  // kept as given
    }
}

TEST(StrokeFinish, CatchesUpOnlyBeyondHalfAPixel) {
    struct Case {
        float second_x;
        bool stamps;
    } cases[] = {{10.4f, false}, {12.0f, true}};
    for (const Case& c : cases) {
        Brush b = plain_brush(10.0f, 0.1f);
        b.streamline = 0.8f;
        Stroke s = stroke_new(b, {}, false, false, 100, 100);
        stroke_add_point(s, 10.0f, 10.0f, 1.0f);
        stroke_add_point(s, c.second_x, 10.0f, 1.0f);
        const uint32_t before = s.dab_count;
        stroke_finish(s);
        EXPECT_EQ(s.dab_count > before, c.stamps) << c.second_x;
        if (c.stamps) {
            EXPECT_EQ(s.anchor->x, c.second_x);
            EXPECT_EQ(s.anchor->pressure, s.smoothed->pressure);
        }
    }
}

TEST(StrokeReplay, RestartedStrokesGiveIdenticalCoverage) {
    Brush b = default_brushes()[13];  // scatter and jitter: randomness from the dab number only
    Stroke s = stroke_new(b, {9, 9, 9}, false, true, 400, 300);
    s.symmetry = {SymmetryMode::Radial, 5};
    s.selection.emplace();
    std::vector<StrokeSample> samples;
    for (int i = 0; i < 60; ++i) {
        samples.push_back({20.0f + 5.0f * float(i), 150.0f + 40.0f * std::sin(0.2f * float(i)),
                           0.3f + 0.01f * float(i)});
    }
    for (const StrokeSample& p : samples) stroke_add_point(s, p.x, p.y, p.pressure);

    Stroke a = stroke_restart(s);
    Stroke c = stroke_restart(s);
    EXPECT_EQ(a.symmetry, s.symmetry);
    EXPECT_TRUE(a.selection && a.alpha_lock);
    EXPECT_EQ(a.colour, s.colour);
    EXPECT_TRUE(a.coverage.empty() && a.samples.empty() && !a.anchor);
    stroke_replay(a, samples);
    stroke_replay(c, samples);
    EXPECT_EQ(a.brush.streamline, b.streamline);  // restored
    EXPECT_EQ(a.dab_count, c.dab_count);
    EXPECT_GT(a.dab_count, 10u);
    ASSERT_EQ(a.coverage.size(), c.coverage.size());
    for (const auto& [k, t] : a.coverage) {
        ASSERT_TRUE(c.coverage.contains(k));
        EXPECT_EQ(t->v, c.coverage.at(k)->v);
    }
}

}  // namespace
}  // namespace ivelorn
