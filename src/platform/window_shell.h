// The native window: a GTK application with one window holding an OpenGL drawing area, which
// runs Dear ImGui frames for the application on demand.
//
// A frame:
//   1. input arrives (or a repaint is due, or a worker woke the window) and a frame is queued;
//   2. the application's raw input hook may add synthetic events; the pending events are fed
//      to Dear ImGui as far as no transition is lost (raw_input.h);
//   3. Dear ImGui starts a frame and the application's `frame` lays out its interface, seeing
//      the events of this frame in arrival order;
//   4. the frame is rendered; screenshots asked for are read back and join the next input;
//   5. events still pending, a repaint asked for, or input in the last two frames (the
//      interface settles a frame after what changed it) queue the next frame; otherwise the
//      program sleeps until something happens.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"
#include "platform/raw_input.h"

namespace ivelorn::platform {

struct WindowOptions {
    std::string app_id = "com.venkabrook.ivelorn";
    std::string title = "Ivelorn";
    int width = 1280, height = 820;  // points, the drawing area
    int min_width = 760, min_height = 520;
    // The window's icon for task bars and window switchers: the pictures in several sizes,
    // asked for once as the window is made, so that they may be drawn meanwhile on another
    // thread. Unset or empty: the desktop's default icon.
    std::function<std::vector<RgbaImage>()> icons;
};

// The pointer's look over the window. Default leaves it to the widgets (a text field's I-beam,
// else the arrow); the others are asked for by the canvas.
enum class PointerCursor : uint8_t { Default, Hidden, Crosshair, Move, Grab, Grabbing, NotAllowed };

// The name of the desktop cursor for a cursor asked for, "" for the window's default arrow.
std::string_view pointer_cursor_name(PointerCursor cursor);
// The desktop cursor for the cursor Dear ImGui asks for (an ImGuiMouseCursor value).
std::string_view toolkit_cursor_name(int imgui_cursor);

struct WakeTarget;

// Asks the window for a frame from any thread. Cheap to copy; harmless after the window closed.
class Waker {
  public:
    Waker() = default;
    explicit Waker(std::shared_ptr<WakeTarget> target) : target_(std::move(target)) {}
    void wake() const;

  private:
    std::shared_ptr<WakeTarget> target_;
};

struct ShellState;

// The application's handle on the window, valid inside the callbacks.
class WindowShell {
  public:
    explicit WindowShell(ShellState& state) : s_(state) {}

    // Closes the window after this frame; the loop then ends normally.
    void close();
    // Reads the window back after this frame is rendered; the picture comes as a
    // `ScreenshotTaken` event carrying `user_data` in the next frame's input.
    void screenshot(std::any user_data);
    // Runs another frame right after this one, or after `seconds`.
    void repaint();
    void repaint_after(double seconds);
    // Asks for a new size of the drawing area in points (not below the minimum); the frames
    // after the window system granted it have it.
    void resize(int width, int height);
    Waker waker() const;
    // Adds an event to the input, for answers the window system gives between frames (the
    // clipboard's); the next frame sees it.
    void post(RawEvent event);
    // Seconds since the window opened, as of this frame's start (the UI's clock).
    double time() const;
    // The colour the frame is cleared to before the interface is drawn (straight RGBA 0..1).
    void set_clear_color(float r, float g, float b, float a);
    // The pointer cursor for this frame, in place of the widgets' own; reset every frame.
    void set_cursor(PointerCursor cursor);

  private:
    ShellState& s_;
};

// What the window calls in the application, all on the main thread.
struct ShellApp {
    // Once, when the OpenGL context is made, before Dear ImGui's context exists: work started
    // ahead of the window that must not overlap the toolkit's finishes here.
    std::function<void()> prepare;
    // Once, when the OpenGL context and Dear ImGui are ready, before the first frame.
    std::function<void(WindowShell&)> create;
    // Once a frame before the input is fed: may append synthetic events (a test script's) to
    // the pending input, which then flows exactly as the window's own.
    std::function<void(WindowShell&, std::vector<RawEvent>& pending)> raw_input_hook;
    // Once a frame, between ImGui::NewFrame and ImGui::Render.
    std::function<void(WindowShell&, std::span<const RawEvent>)> frame;
    // Once at the end of the loop, while the OpenGL context still exists.
    std::function<void()> exit;
};

struct WindowLoopError {
    bool gpu = false;  // no OpenGL context could be made
    Error error;
};

// Opens the window and runs the loop on the calling thread until the window closes.
std::optional<WindowLoopError> run_window_shell(const WindowOptions& options, ShellApp app);

}  // namespace ivelorn::platform
