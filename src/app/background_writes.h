// The writes the program makes by itself: settings.json (after an open, a save, at the close and
// the end) and the recovery file of the autosave. Nobody asked for them, and each runs again at
// its next occasion, so a failure is logged every time and shown once, as a toast naming the
// file and the cause for as long as a failed save's: the first failure after a success waits in
// the App (BackgroundWrites) until the next frame shows it (show_write_failures, a frame step).
#pragma once

#include <filesystem>

#include "app/save_outcome.h"

namespace ivelorn {

struct App;

// Writes the App's settings to settings.json in the configuration folder.
void save_app_settings(App& app);

// Takes the report of a finished autosave, when one has arrived.
void take_autosave_outcome(App& app);

// Takes the autosave's report, then shows the failures waiting in the App as one toast, until
// `now` (UI time) + SAVE_FAILED_SECONDS. The frame step show_write_failures calls it.
void show_background_failures(App& app, double now);

// Before a save or export writes `target`: its folder (that of the file a link leads to, where
// the temporary goes) joins the export folders, written to the settings at once when it is new,
// so that the next start finds what a program killed during the write left there.
void remember_export_folder(App& app, const std::filesystem::path& target);

}  // namespace ivelorn
