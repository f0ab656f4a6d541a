// What a save or export in flight reports, and how the App keeps it until then (workers.h
// starts the jobs, autosave.h takes the outcomes).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/channel.h"

namespace ivelorn {

// The one message of a save or export job.
struct SaveOutcome {
    std::filesystem::path path;        // as given to start_save
    bool is_save = false;              // native save (Save, Save as) rather than export
    std::optional<std::string> error;  // none: written; else the message with its causes
};

// A save or export in flight, as the App keeps it until its outcome has been taken.
struct PendingSave {
    Receiver<SaveOutcome> receiver;
    uint64_t drawing_serial = 0;  // which drawing was saved (App::drawing_serial at the start)
    uint64_t revision = 0;        // that drawing's revision when the copy was taken
};

// The one message of an autosave job.
struct AutosaveOutcome {
    std::optional<std::string> error;  // none: written; else the message with its causes
};

// The writes the program makes by itself (settings.json, the recovery file) run again at their
// next occasion: a failure is shown once, and again only after a write of its kind worked.
struct BackgroundWrites {
    bool settings_failing = false;
    bool autosave_failing = false;
    std::vector<std::string> unshown;    // failures the next frame shows
    Receiver<AutosaveOutcome> autosave;  // the report of the autosave in flight
};

// Deleting the recovery file bumps the generation; an autosave that finds it changed after
// writing removes what it wrote, so a recovery file never outlives a save or "Don't save".
using RecoveryGeneration = std::shared_ptr<std::atomic<uint64_t>>;

}  // namespace ivelorn
