/*
 * Checks the mapping between screen and canvas points and the calls that change it. Most cases set
 * up a View by hand, apply one change, then compare the stored fields or send a point through
 * screen_to_canvas and canvas_to_screen to see what stayed in place. The tests share only the
 * constants and the point comparison below.
 */
#include "app/workspace/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ivelorn {
namespace {

constexpr float PI = 3.14159265f;
const ViewRect RECT{0, 0, 1280, 820};

// The tolerance is absolute and per component. Callers widen it where float errors grow: at zoom
// 0.02 one screen pixel spans 50 canvas pixels.
void expect_near(Vec2 a, Vec2 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

struct FitCase {
    uint32_t w, h;
    ViewRect rect;
    float zoom;
};

// The expected zoom is the smaller ratio after taking 64 from each side of the rect: for 1000x800,
// 1216 / 1000 = 1.216 and 756 / 800 = 0.945, so 0.945. The 50 wide rect makes a ratio negative,
// which ends at the 0.02 floor.
TEST(FitView, Table) {
    const FitCase cases[] = {
        {1, 1, RECT, 1.0f},                                 // never magnified
        {16384, 16384, RECT, (820.0f - 64.0f) / 16384.0f},  // 0.046142578
        {300, 200, {0, 0, 50, 400}, 0.02f},                 // narrower than the margins
        {1000, 800, RECT, 0.945f},
    };
    for (const auto& c : cases) {
        const View v = fit_view(std::nullopt, c.w, c.h, c.rect);
        EXPECT_FLOAT_EQ(v.zoom, c.zoom) << c.w << "x" << c.h;
        EXPECT_EQ(v.pan, (Vec2{float(c.w) / 2, float(c.h) / 2}));
        EXPECT_EQ(v.rotation, 0.0f);
        EXPECT_FALSE(v.mirror);
    }
    // A View that exists is returned unchanged.
    View existing;
    existing.zoom = 3.0f;
    // 3.0 is above the 1.0 that fitting allows, so a refit would show here.
    EXPECT_EQ(fit_view(existing, 10, 10, RECT), existing);
    // A NaN ratio is ignored.
    EXPECT_FLOAT_EQ(fit_zoom(100, 100, {0, 0, std::numeric_limits<float>::quiet_NaN(), 400}), 1.0f);
}

TEST(RotateView, RemainderKeepsTheRangeAndTheAnchor) {
    // PI + 13 * PI / 12 is one full turn past PI / 12. A full turn from 0 has to come back as 0,
    // since the range leaves out TWO_PI_F.
    struct Case {
        float from, by, to;
    } cases[] = {
        {0.0f, -PI / 12, 6.0213861f},
        {PI, 13 * PI / 12, PI / 12},
        {0.0f, 2 * PI, 0.0f},
    };
    for (const auto& c : cases) {
        View v;
        v.pan = {100, 50};
        v.rotation = c.from;
        const Vec2 anchor{300, 200};
        const Vec2 before = screen_to_canvas(v, RECT, anchor);
        rotate_view_about(v, RECT, anchor, c.by);
        EXPECT_NEAR(v.rotation, c.to, 1e-5f);
        EXPECT_GE(v.rotation, 0.0f);
        EXPECT_LT(v.rotation, TWO_PI_F);
        expect_near(screen_to_canvas(v, RECT, anchor), before, 2e-3f);
    }
    // A tiny negative turn from 0 must not land on 2π itself.
    View v;
    // In float, TWO_PI_F - 1e-9f rounds back to TWO_PI_F, so adding a turn to a negative remainder
    // is not enough to stay below the limit.
    rotate_view_about(v, RECT, {10, 10}, -1e-9f);
    EXPECT_LT(v.rotation, TWO_PI_F);
}

TEST(ZoomView, ClampsAndKeepsTheAnchor) {
    struct Case {
        float from, factor, to;
    } cases[] = {{20, 10, 64}, {1, 0.001f, 0.02f}, {1, 2, 2}};
    for (const auto& c : cases) {
        View v;
        v.pan = {500, 400};
        v.zoom = c.from;
        v.rotation = 0.7f;
        // Away from the rect's centre at (640, 410), so pan must change along with zoom to hold
        // this point.
        const Vec2 anchor{900, 100};
        const Vec2 before = screen_to_canvas(v, RECT, anchor);
        zoom_view_about(v, RECT, anchor, c.factor);
        EXPECT_FLOAT_EQ(v.zoom, c.to);
        expect_near(screen_to_canvas(v, RECT, anchor), before, 1e-2f);
    }
    // Non-finite and non-positive factors change nothing.
    View v;
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()}) {
        zoom_view_about(v, RECT, {1, 1}, bad);
        EXPECT_EQ(v, View{});
    }
}

TEST(ViewConversions, MirrorAndRoundTrip) {
    View v;
    v.pan = {100, 100};
    v.mirror = true;
    const Vec2 right_of_centre{RECT.centre().x + 50, RECT.centre().y};
    const Vec2 c = screen_to_canvas(v, RECT, right_of_centre);
    EXPECT_LT(c.x, v.pan.x);
    expect_near(canvas_to_screen(v, RECT, c), right_of_centre);

    v.rotation = 1.1f;
    v.zoom = 3.5f;
    for (Vec2 p : {Vec2{0, 0}, Vec2{1280, 820}, Vec2{17, 600}}) {
        expect_near(canvas_to_screen(v, RECT, screen_to_canvas(v, RECT, p)), p, 2e-3f);
    }
}

TEST(PanView, MovesThePictureByTheDelta) {
    View v;
    v.pan = {10, 20};
    v.zoom = 2;
    v.rotation = PI / 2;
    // At zoom 2 the 10 screen pixels are 5 canvas pixels, and the quarter turn puts them on the y
    // axis: 20 + 5 = 25.
    pan_view_by(v, RECT, {10, 0});
    expect_near(v.pan, {10, 25});
    // The canvas point at s is then at s + delta.
    View w;
    w.zoom = 1.5f;
    w.rotation = 0.4f;
    w.mirror = true;
    const Vec2 s{200, 300};
    const Vec2 at_s = screen_to_canvas(w, RECT, s);
    pan_view_by(w, RECT, {30, -12});
    expect_near(canvas_to_screen(w, RECT, at_s), {230, 288}, 2e-3f);
}

TEST(ViewCommands, MirrorFlipsAboutTheCentre) {
    View v;
    v.pan = {40, 30};
    v.zoom = 2;
    view_toggle_mirror(v);
    expect_near(canvas_to_screen(v, RECT, v.pan), RECT.centre());
    // The ratios are 1216 / 300 and 756 / 200, both above 1, so the zoom drops from 2 to the cap
    // of 1 while the mirror flag must survive.
    view_fit_keep_turn(v, 300, 200, RECT);
    EXPECT_TRUE(v.mirror);
    EXPECT_FLOAT_EQ(v.zoom, 1.0f);
}

TEST(ViewSafety, ZeroOrNanZoomNeverDividesByZero) {
    View v;
    v.zoom = 0.0f;
    const Vec2 c = screen_to_canvas(v, RECT, {5, 5});
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    v.zoom = std::numeric_limits<float>::quiet_NaN();
    v.rotation = std::numeric_limits<float>::infinity();
    sanitize_view(v);
    EXPECT_FLOAT_EQ(v.zoom, 1.0f);
    EXPECT_EQ(v.rotation, 0.0f);
}

}  // namespace
}  // namespace ivelorn
