// The QA script runner: drives the running program from a script, one frame at a time.
//
// Two halves, both on the window loop's thread:
//   1. qa_raw_input_hook, just before every frame, appends the synthetic input due in that frame
//      (the oldest queued batch, then everything put aside for the next frame) to the frame's raw
//      input, so that it reaches the interface exactly as real input would;
//   2. the QA step, last in every frame update:
//      a. writes a screenshot that arrived with this frame's input to its PNG file;
//      b. holds while a screenshot is pending (at most 240 frames), during the first 15 frames,
//         while queued input is still being delivered, and while a wait runs;
//      c. closes the window once every command has been taken;
//      d. otherwise takes one command: a runner word turns into input, a wait or a screenshot;
//         any other word runs as a command on the application (commands.h), then 6 frames pass.
// Every report is one line on standard error beginning "qa: ".
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "app/qa/qa_host.h"
#include "platform/raw_input.h"

namespace ivelorn {

struct App;

inline constexpr uint32_t QA_FIRST_FRAME = 15;
inline constexpr uint32_t QA_SHOT_TIMEOUT_FRAMES = 240;
inline constexpr uint32_t QA_COMMAND_PAUSE_FRAMES = 6;
inline constexpr uint32_t QA_DEFAULT_WAIT_FRAMES = 10;

// Appends the synthetic events due in this frame to `frame_events` (after the platform's own).
// Does nothing while no QA script runs.
void qa_raw_input_hook(App& app, std::vector<platform::RawEvent>& frame_events);

// One QA step with `events` the input of this frame. qa_step (frame_steps.h) calls it with the
// window; tests call it with a stand-in host.
void run_qa_step(App& app, QaHost& host, std::span<const platform::RawEvent> events);

// Runs one runner word (key, keys, move, click, rclick, dblclick, drag, scroll, wait, shot, quit)
// and returns true, or returns false for any other word.
bool run_runner_word(App& app, QaHost& host, std::string_view command);

}  // namespace ivelorn
