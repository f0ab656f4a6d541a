// Collecting what finished off the main thread, and starting the autosave. The frame steps
// (frame_steps.h) call these with the window's UI time; tests call them with their own clock.
#pragma once

#include <optional>

#include "app/pending_dialog.h"
#include "app/save_outcome.h"
#include "platform/window_shell.h"
#include "ui/file_dialog_task.h"

namespace ivelorn {

struct App;

inline constexpr double AUTOSAVE_INTERVAL = 60.0;  // seconds of UI time

// Polls the pending dialog once; a finished one is dropped and its result acted on. `now` is the
// UI time a toast about the result counts from.
void poll_dialog_task(App& app, const platform::Waker& waker, double now = 0.0);
// Acts on a finished dialog's paths (the first one; none = cancelled).
void take_dialog_result(App& app, FileDialogKind kind, const DialogPaths& paths, double now = 0.0);

// Takes every outcome that has arrived. Returns true while a save or export is still in flight.
bool collect_save_outcomes(App& app, double now);
// What one outcome does to the App.
void apply_save_outcome(App& app, const PendingSave& pending, const SaveOutcome& outcome,
                        double now);

// For the end of the program: blocks until every save and export in flight has reported (taking
// their outcomes as the frame update would) and the autosave has finished.
void wait_for_saves(App& app);

// True when every condition for an autosave holds at UI time `now`.
bool autosave_due(const App& app, double now);
// Starts the autosave when it is due.
void maybe_autosave(App& app, double now);
// Seconds from UI time `now` until a frame should look at the autosave again: the window draws
// frames only for input, and changes not yet autosaved must reach the recovery file while the
// user is away. None when nothing waits (or frames come anyway: a QA run, a gesture in progress).
std::optional<double> autosave_wait(const App& app, double now);

// When the window loop ends: every save in flight is finished, then the settings are written.
void app_on_exit(App& app);

}  // namespace ivelorn
