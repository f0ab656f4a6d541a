#include "app/qa/runner.h"

#include <imgui.h>

#include <any>
#include <cstdio>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/frame_steps.h"
#include "app/qa/arguments.h"
#include "app/qa/commands.h"
#include "app/qa/key_names.h"
#include "app/qa/qa_state.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/home_screen.h"
#include "app/workspace/workspace.h"
#include "engine/numeric.h"
#include "files/export.h"
#include "files/png_encode.h"
#include "ui/fonts.h"

namespace ivelorn {
namespace {

using platform::RawEvent;
using Batch = std::vector<RawEvent>;

constexpr int PRIMARY = 0;
constexpr int SECONDARY = 1;
constexpr int DRAG_STEPS = 8;

platform::PointerMoved moved(float x, float y) {
    return {x, y, platform::PointerKind::Mouse, {}};
}

platform::PointerButton button(int which, bool pressed, float x, float y) {
    return {which, pressed, x, y, platform::PointerKind::Mouse, {}};
}

// The raw input has no event of its own for the modifier state: a key event without a key
// carries it (the feed applies its modifiers and changes no key).
platform::Key modifier_state(platform::Modifiers mods) {
    return {platform::KeyCode::None, 0, false, mods};
}

// "key": prefixes "shift+", "alt+" and "cmd+" in any order and number, then a key name.
void key_word(App& app, QaHost& host, std::string_view args) {
    platform::Modifiers mods;
    for (;;) {
        if (args.starts_with("shift+")) {
            mods.shift = true;
            args.remove_prefix(6);
        } else if (args.starts_with("alt+")) {
            mods.alt = true;
            args.remove_prefix(4);
        } else if (args.starts_with("cmd+")) {
            // The command modifier is Ctrl here, the one the shortcuts test for.
            mods.ctrl = true;
            args.remove_prefix(4);
        } else {
            break;
        }
    }
    const std::optional<NamedKey> key = key_from_name(args);
    if (!key) {
        host.report("qa: unknown key " + std::string(args));
        return;
    }
    const uint32_t keyval = mods.shift ? shifted_keyval(*key) : key->keyval;
    app.qa->batches.push_back(
        Batch{modifier_state(mods), platform::Key{key->code, keyval, true, mods}});
    app.qa->batches.push_back(
        Batch{platform::Key{key->code, keyval, false, mods}, modifier_state({})});
}

void click_batches(QaState& qa, int which, float x, float y) {
    qa.batches.push_back(Batch{moved(x, y), button(which, true, x, y)});
    qa.batches.push_back(Batch{button(which, false, x, y)});
}

void drag_batches(QaState& qa, float x1, float y1, float x2, float y2) {
    qa.batches.push_back(Batch{moved(x1, y1), button(PRIMARY, true, x1, y1)});
    for (int k = 1; k <= DRAG_STEPS; ++k) {
        const float t = float(k) / float(DRAG_STEPS);
        qa.batches.push_back(Batch{moved(x1 + t * (x2 - x1), y1 + t * (y2 - y1))});
    }
    qa.batches.push_back(Batch{button(PRIMARY, false, x2, y2)});
}

// "scroll": the amount is the third comma-separated piece itself, not the third number.
float scroll_amount(std::string_view args) {
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::string_view> rest = qa_after_first_comma(args);
        if (!rest) return 0.0f;
        args = *rest;
    }
    return qa_number(qa_trim(qa_first_word(args))).value_or(0.0f);
}

uint32_t wait_frames_of(std::string_view args) {
    const std::optional<uint64_t> n = qa_unsigned(args);
    if (!n || *n > UINT32_MAX) return QA_DEFAULT_WAIT_FRAMES;
    return uint32_t(*n);
}

// Step 1 of the QA step: the first screenshot in this frame's input that carries a path.
void write_screenshot(App& app, QaHost& host, std::span<const RawEvent> events) {
    for (const RawEvent& e : events) {
        const auto* shot = std::get_if<platform::ScreenshotTaken>(&e);
        if (!shot) continue;
        const auto* path = std::any_cast<std::string>(&shot->user_data);
        if (!path) continue;
        const platform::RgbaImage& img = shot->image;
        Result<std::vector<uint8_t>> png =
            encode_png(sat_int<uint32_t>(std::max(img.width, 0)),
                       sat_int<uint32_t>(std::max(img.height, 0)), img.pixels);
        Status written = png ? write_file_replacing(*path, *png) : Status(png.error());
        if (written) {
            host.report("qa: shot " + *path);
        } else {
            host.report("qa: screenshot failed: " + written.error().message);
        }
        app.qa->shot_wait = 0;
        return;
    }
}

// The runner's view of the real window.
class ShellQaHost final : public QaHost {
  public:
    explicit ShellQaHost(platform::WindowShell& shell) : shell_(shell) {}
    double time() const override { return shell_.time(); }
    ViewRect screen_rect() const override {
        const ImGuiViewport* vp = ImGui::GetMainViewport();
        return {vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
    }
    void close_window() override { shell_.close(); }
    void take_screenshot(std::string path) override {
        shell_.screenshot(std::any(std::move(path)));
    }
    void repaint() override { shell_.repaint(); }
    void resize_window(int width, int height) override { shell_.resize(width, height); }
    void report(std::string_view line) override {
        std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
        std::fflush(stderr);
    }

  private:
    platform::WindowShell& shell_;
};

}  // namespace

void qa_raw_input_hook(App& app, std::vector<platform::RawEvent>& frame_events) {
    QaState& qa = *app.qa;
    if (!qa_active(qa)) return;
    // The shell keeps no focus flag of its own: input reaches the interface whether or not the
    // window has the focus (under a bare X server it never gets it), so there is nothing to set.
    // A scripted double click is one whatever the frame rate: under a busy software renderer its
    // two presses, two frames apart, can be further apart than the double-click time.
    const bool second_press = qa.double_click_in > 0 && --qa.double_click_in == 0;
    if (ImGui::GetCurrentContext()) {
        static const float double_click_time = ImGui::GetIO().MouseDoubleClickTime;
        ImGui::GetIO().MouseDoubleClickTime = second_press ? 60.0f : double_click_time;
    }
    if (!qa.batches.empty()) {
        Batch batch = std::move(qa.batches.front());
        qa.batches.pop_front();
        for (RawEvent& e : batch) frame_events.push_back(std::move(e));
    }
    for (RawEvent& e : qa.next_frame_events) frame_events.push_back(std::move(e));
    qa.next_frame_events.clear();
}

bool run_runner_word(App& app, QaHost& host, std::string_view command) {
    QaState& qa = *app.qa;
    const auto [word, args] = split_qa_command(command);
    const std::vector<float> nums = qa_numbers(args);
    const auto num = [&](size_t i) { return qa_number_or(nums, i, 0.0f); };
    if (word == "key") {
        key_word(app, host, args);
    } else if (word == "keys") {
        qa.next_frame_events.push_back(platform::TextInput{std::string(args)});
    } else if (word == "move") {
        qa.next_frame_events.push_back(moved(num(0), num(1)));
    } else if (word == "click") {
        click_batches(qa, PRIMARY, num(0), num(1));
    } else if (word == "rclick") {
        click_batches(qa, SECONDARY, num(0), num(1));
    } else if (word == "dblclick") {
        // Press, release, press, release: the second press is the third batch from here.
        qa.double_click_in = uint32_t(qa.batches.size()) + 3;
        click_batches(qa, PRIMARY, num(0), num(1));
        qa.batches.push_back(Batch{button(PRIMARY, true, num(0), num(1))});
        qa.batches.push_back(Batch{button(PRIMARY, false, num(0), num(1))});
    } else if (word == "drag") {
        drag_batches(qa, num(0), num(1), num(2), num(3));
    } else if (word == "scroll") {
        qa.batches.push_back(
            Batch{moved(num(0), num(1)), platform::Wheel{0.0f, -scroll_amount(args), {}}});
    } else if (word == "wait") {
        qa.wait_frames = wait_frames_of(args);
    } else if (word == "shot") {
        host.take_screenshot(std::string(args));
        qa.shot_wait = 1;
    } else if (word == "quit") {
        host.close_window();
    } else {
        return false;
    }
    return true;
}

void run_qa_step(App& app, QaHost& host, std::span<const platform::RawEvent> events) {
    QaState& qa = *app.qa;
    if (!qa_active(qa)) return;
    // The script is paced in frames, so frames must keep coming without input.
    host.repaint();
    draw_widget_gallery(qa.gallery, app.fonts.get());
    // A frame drawn while new fonts wait for the next one measures the old glyphs.
    if (!(app.fonts && app.fonts->pending)) watch_frame_for_overruns(qa.overruns);

    write_screenshot(app, host, events);
    if (qa.shot_wait != 0) {
        qa.shot_wait += 1;
        if (qa.shot_wait > QA_SHOT_TIMEOUT_FRAMES) {
            host.report("qa: screenshot timed out; continuing");
            qa.shot_wait = 0;
        }
        return;
    }
    if (app.frame_count < QA_FIRST_FRAME || !qa.batches.empty()) return;
    // Scripts see the home screen as a person would once its previews have come in.
    if (recent_previews_loading(app)) return;
    // Nor before what the screen waits for has come from elsewhere: an adjustment's preview from
    // its worker, a paste's picture from the clipboard. A loaded machine may take many frames.
    if (adjustment_preview_pending(app) || workspace(app).paste_awaited) return;
    if (qa.wait_frames > 0) {
        qa.wait_frames -= 1;
        return;
    }
    const std::vector<std::string>& commands = *qa.commands;
    if (qa.next_command >= commands.size()) {
        host.close_window();
        return;
    }
    // A copy: a command may replace the script list's owner's state.
    const std::string command = commands[size_t(qa.next_command)];
    qa.next_command += 1;
    host.report("qa: " + command);
    if (run_runner_word(app, host, command)) return;
    run_qa_command(app, host, command);
    app.qa->wait_frames = QA_COMMAND_PAUSE_FRAMES;
}

void qa_step(App& app, platform::WindowShell& shell, FrameEvents events) {
    ShellQaHost host(shell);
    run_qa_step(app, host, events);
}

}  // namespace ivelorn
