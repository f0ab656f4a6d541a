// A stand-in window for driving the QA runner frame by frame in tests.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/qa/qa_host.h"
#include "app/qa/qa_state.h"
#include "app/qa/runner.h"
#include "platform/raw_input.h"

namespace ivelorn::test {

class FakeQaHost : public QaHost {
  public:
    double now = 1.0;
    ViewRect rect{0.0f, 0.0f, 1280.0f, 820.0f};
    std::vector<std::string> lines;
    std::vector<std::string> shots_requested;
    int closes = 0;
    int repaints = 0;
    // When set, a requested screenshot comes back with the next frame holding this picture.
    bool deliver_shots = true;
    platform::RgbaImage picture{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    std::vector<platform::RawEvent> next_input;  // the shell's own events for the next frame

    double time() const override { return now; }
    ViewRect screen_rect() const override { return rect; }
    void close_window() override { ++closes; }
    void take_screenshot(std::string path) override {
        shots_requested.push_back(path);
        if (deliver_shots)
            next_input.push_back(platform::ScreenshotTaken{picture, std::move(path)});
    }
    void repaint() override { ++repaints; }
    void resize_window(int width, int height) override {
        rect = {0.0f, 0.0f, float(width), float(height)};
    }
    void report(std::string_view line) override { lines.emplace_back(line); }
};

// One frame as the window runs it: the shell's events, the hook's, then the frame update's QA
// step. Returns the frame's input.
inline std::vector<platform::RawEvent> run_frame(App& app, FakeQaHost& host) {
    std::vector<platform::RawEvent> events = std::move(host.next_input);
    host.next_input.clear();
    qa_raw_input_hook(app, events);
    app.frame_count += 1;
    run_qa_step(app, host, events);
    return events;
}

inline App app_with_script(std::vector<std::string> commands) {
    App app;
    app.qa->commands = std::move(commands);
    return app;
}

}  // namespace ivelorn::test
