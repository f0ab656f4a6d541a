// Work that leaves the main thread so the window keeps drawing: saves and exports, the autosave
// to the recovery file, and touching tile memory for a drawing just opened. Each job runs on a
// detached thread of its own, works only on a tile-sharing copy of the drawing handed to it at the
// start, and reports back once: a save or export by one SaveOutcome on its channel, the autosave by
// one AutosaveOutcome on its channel and then by clearing `autosave_busy`.
//
// The road of a save:
//   1. Save, Save as or Export asks for it (document_commands.h);
//   2. start_save remembers the folder written (for the start's tidying after a kill), copies the
//      Document (tiles shared), opens a channel, starts export_worker and keeps the receiver with
//      the drawing's identity and revision at this moment;
//   3. export_worker runs export_file and sends one SaveOutcome;
//   4. the frame update takes the outcome (autosave.h): a save adopts the path and, when the
//      drawing is unchanged since the start, clears `modified` and deletes the recovery file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/save_outcome.h"
#include "engine/document.h"
#include "platform/window_shell.h"

namespace ivelorn {

struct App;

struct SaveJob {
    Sender<SaveOutcome> sender;
    Document document;
    std::filesystem::path path;
    bool is_save = false;
};

struct AutosaveJob {
    Document document;
    Sender<AutosaveOutcome> report;
    std::shared_ptr<std::atomic<bool>> busy;
    RecoveryGeneration generation;
    uint64_t generation_at_start = 0;
};

// The text a job reports when its thread could not be started.
inline constexpr const char* THREAD_START_FAILED = "cannot start a worker thread";

// Starts a save (is_save) or an export of the open drawing to `path`. Without an open drawing it
// does nothing. Every job started adds a PendingSave to the App; none replaces another. When no
// thread can be started the outcome is a failure waiting in the receiver.
void start_save(App& app, const std::filesystem::path& path, bool is_save);

// Tile memory touched ahead of a drawing's first strokes, their tiles and undo copies: what about
// fifty strokes on a large drawing take.
inline constexpr size_t WARM_PIXEL_BYTES = size_t{128} << 20;

// Tops the tile memory up to `bytes` already touched (pixel_pool_warm) on a thread of its own, so
// that the first strokes do not wait on fresh pages; nothing when such a thread still runs or
// none can be started.
void warm_pixel_memory(size_t bytes);

// The text of the exception being handled, for callers that catch everything at their edge
// ("out of memory" for std::bad_alloc). Call only inside a catch block.
std::string current_exception_text();

// Thread bodies; both catch everything.
void export_worker(SaveJob job);
void autosave_worker(AutosaveJob job);

// recovery.ivelorn in the configuration directory.
std::filesystem::path recovery_path();
// Deletes the recovery file (failures ignored) and tells an autosave in flight to drop its file.
void delete_recovery_file(App& app);

// True while a save or export has not reported yet.
bool save_in_flight(const App& app);

// The waker with which the frame update polls the pending file dialog: asks for a frame.
platform::Waker repaint_waker(const platform::WindowShell& shell);

}  // namespace ivelorn
