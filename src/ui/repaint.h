// The interface's wish for a frame that no input will bring: the next step of an animation, a
// tooltip whose delay runs out. The window draws frames only on demand, so a widget that changes
// with time alone asks here; once a frame, app_update hands the soonest wish to the window.
#pragma once

#include <optional>

namespace ivelorn {

struct RepaintRequest {
    std::optional<double> within;  // seconds after this frame; 0 asks for the next frame

    // Keeps the sooner of this wish and the one held; a delay that is not above 0 (NaN too)
    // asks for the next frame.
    void ask(double seconds);
};

// The wishes of the frame being built. Main thread only, like the ImGui context the widgets
// draw into.
RepaintRequest& ui_repaint_request();

// Gives a wish to the window (anything with repaint_after(seconds)) and clears it, so that the
// next frame asks afresh.
template <typename Window>
void hand_over_repaint(RepaintRequest& request, Window& window) {
    if (request.within) window.repaint_after(*request.within);
    request = {};
}

}  // namespace ivelorn
