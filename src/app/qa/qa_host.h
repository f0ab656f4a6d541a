// What the QA runner and its commands need from the window and the UI context, behind one small
// interface so that the runner can be driven frame by frame without a window.
#pragma once

#include <string>
#include <string_view>

#include "app/workspace/view.h"

namespace ivelorn {

class QaHost {
  public:
    virtual ~QaHost() = default;
    // The UI time of this frame, in seconds.
    virtual double time() const = 0;
    // The window's screen rectangle in UI points.
    virtual ViewRect screen_rect() const = 0;
    // Closes the window after this frame.
    virtual void close_window() = 0;
    // Reads the window back after this frame; the picture comes with the next frame's input as a
    // ScreenshotTaken event carrying `path` as its user data.
    virtual void take_screenshot(std::string path) = 0;
    // Asks for another frame right after this one.
    virtual void repaint() = 0;
    // Asks the window for a new size in points; a later frame has it.
    virtual void resize_window(int width, int height) = 0;
    // Writes one report line (already starting with "qa: ") to standard error.
    virtual void report(std::string_view line) = 0;
};

}  // namespace ivelorn
