#include "ui/repaint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ivelorn {
namespace {

TEST(RepaintRequest, TheSoonestWishOfAFrameWins) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> asks;
        std::optional<double> want;
    } cases[] = {
        {{}, std::nullopt},        // nothing asked: the window may sleep
        {{0.12}, 0.12},            // one animation step
        {{0.5, 0.12, 0.3}, 0.12},  // the soonest, in any order
        {{0.12, 0.0}, 0.0},        // the next frame beats any delay
        {{-1.0}, 0.0},             // a delay already past: the next frame
        {{NaN}, 0.0},              // a broken delay must not stall the animation
        {{0.4, NaN}, 0.0},         // also after a good delay
        {{INF}, INF},              // the window caps far timers itself
    };
    for (const Case& c : cases) {
        RepaintRequest r;
        for (double s : c.asks) r.ask(s);
        EXPECT_EQ(r.within, c.want) << c.asks.size() << " asks";
    }
}

// Records what the window was asked, as the shell's repaint_after would receive it.
struct RecordingWindow {
    std::vector<double> asked;
    void repaint_after(double seconds) { asked.push_back(seconds); }
};

TEST(RepaintRequest, HandOverGivesTheWishToTheWindowOnce) {
    RecordingWindow window;
    RepaintRequest& frame = ui_repaint_request();
    frame.ask(0.12);  // a toggle's next animation step
    frame.ask(0.5);   // a tooltip's delay
    hand_over_repaint(ui_repaint_request(), window);
    EXPECT_EQ(window.asked, std::vector<double>{0.12});
    EXPECT_FALSE(ui_repaint_request().within);

    // A frame that asks nothing lets the window sleep.
    hand_over_repaint(ui_repaint_request(), window);
    EXPECT_EQ(window.asked.size(), 1u);
}

}  // namespace
}  // namespace ivelorn
