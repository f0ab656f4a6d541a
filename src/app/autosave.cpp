// Save results, autosave and recovery: what the frame update collects from work done off the
// main thread, and the decision to start the autosave.
//
// Each frame, in this order:
//   1. poll the pending file dialog; a finished one opens a file or starts a save or export;
//   2. take every save or export outcome that arrived: a save adopts its path and, when the
//      drawing did not change while it ran, clears `modified` and deletes the recovery file;
//      failures show "Couldn't save: …" for 8 s;
//   3. once a minute of UI time, write the changed drawing to recovery.ivelorn on a worker; an
//      idle window draws no frames, so changes not yet autosaved ask for a frame at their time,
//      and a running autosave asks for frames until its report is taken.
#include "app/autosave.h"

#include <imgui.h>

#include <chrono>
#include <thread>
#include <utility>

#include "app/app.h"
#include "app/background_writes.h"
#include "app/closing.h"
#include "app/document_commands.h"
#include "app/frame_steps.h"
#include "app/workers.h"
#include "app/workspace/reference_image.h"
#include "app/workspace/workspace.h"
#include "files/formats.h"
#include "files/settings.h"
#include "os/logging.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

constexpr double SAVE_POLL_SECONDS = 0.1;
// While the previous autosave still runs, how often a due one looks again.
constexpr double AUTOSAVE_BUSY_POLL_SECONDS = 1.0;

std::string file_name_text(const std::filesystem::path& path) {
    return path.filename().string();
}

}  // namespace

void take_dialog_result(App& app, FileDialogKind kind, const DialogPaths& paths, double now) {
    if (paths.empty()) {
        // A cancelled "Save as" reached from the close question must not close anything later.
        if (kind == FileDialogKind::SaveAs) {
            app.close_after_save = false;
            app.close_from_window = false;
        }
        return;
    }
    std::filesystem::path path = paths.front();
    switch (kind) {
        case FileDialogKind::SaveAs: {
            if (!path_has_extension(path)) path += "." + std::string(NATIVE_EXTENSION);
            // A picture typed as the name is written as an export: adopting it as the native
            // path would let the next Save flatten the layers away.
            const bool native = is_native_path(path);
            if (!native) app.close_after_save = false;
            start_save(app, path, native);
            break;
        }
        case FileDialogKind::Export:
            if (!path_has_extension(path)) path += "." + std::string(EXPORT_DEFAULT_EXTENSION);
            start_save(app, path, false);
            break;
        case FileDialogKind::ReferenceImage:
            load_reference_image(app, path, now);
            break;
        case FileDialogKind::Open:
        case FileDialogKind::None:
            open_file(app, path);
            break;
    }
}

void apply_save_outcome(App& app, const PendingSave& pending, const SaveOutcome& outcome,
                        double now) {
    if (outcome.error) {
        app.close_after_save = false;
        app.close_from_window = false;
        set_status_message_until(app, tr_fmt("Couldn't save: {}", *outcome.error),
                                 now + SAVE_FAILED_SECONDS);
        return;
    }
    if (!outcome.is_save) {
        set_status_message(app, tr_fmt("Exported {}", file_name_text(outcome.path)), now);
        return;
    }
    const bool same_drawing = app.drawing && app.drawing_serial == pending.drawing_serial;
    // Changes made while the save ran are not in the file: they stay unsaved.
    const bool unchanged = same_drawing && app.drawing->revision == pending.revision;
    if (same_drawing) app.drawing->path = outcome.path;
    if (unchanged) mark_saved(*app.drawing);
    if (unchanged || !app.drawing) delete_recovery_file(app);
    add_recent_file(app, outcome.path);
    save_app_settings(app);
    set_status_message(app, tr_fmt("Saved {}", file_name_text(outcome.path)), now);
    if (app.close_after_save) {
        app.close_after_save = false;
        if (unchanged) {
            replace_drawing(app, std::nullopt);
            workspace(app).popup = Popup::None;
        }
    }
}

bool collect_save_outcomes(App& app, double now) {
    std::vector<PendingSave> pending = std::move(app.save_receivers);
    app.save_receivers.clear();
    std::vector<PendingSave> still;
    for (PendingSave& p : pending) {
        Received<SaveOutcome> r = p.receiver.try_recv();
        if (r.status == RecvStatus::Empty) {
            still.push_back(std::move(p));
        } else if (r.status == RecvStatus::Message) {
            apply_save_outcome(app, p, *r.message, now);
        }
        // Disconnected without a message: the job died; nothing to show.
    }
    // Outcomes never start saves, but keep anything added meanwhile after the older jobs.
    for (PendingSave& p : app.save_receivers) still.push_back(std::move(p));
    app.save_receivers = std::move(still);
    return !app.save_receivers.empty();
}

void poll_dialog_task(App& app, const platform::Waker& waker, double now) {
    if (app.pending_dialog.kind == FileDialogKind::None) return;
    std::optional<DialogPaths> paths = app.pending_dialog.task.poll(waker);
    if (!paths) return;
    const FileDialogKind kind = app.pending_dialog.kind;
    app.pending_dialog = PendingDialog{};
    take_dialog_result(app, kind, *paths, now);
}

bool autosave_due(const App& app, double now) {
    if (!app.drawing) return false;
    const OpenDrawing& d = *app.drawing;
    if (!d.modified) return false;
    if (d.revision == d.autosave_revision) return false;
    if (stroke_is_live(d)) return false;
    if (d.transform || d.adjustment) return false;
    if (now - d.autosave_time < AUTOSAVE_INTERVAL) return false;
    if (app.autosave_busy && app.autosave_busy->load()) return false;
    if (qa_active(app)) return false;
    return true;
}

void maybe_autosave(App& app, double now) {
    if (!autosave_due(app, now)) return;
    OpenDrawing& d = *app.drawing;
    d.autosave_time = now;
    d.autosave_revision = d.revision;
    if (!app.autosave_busy) app.autosave_busy = std::make_shared<std::atomic<bool>>(false);
    app.autosave_busy->store(true);
    take_autosave_outcome(app);  // the last one's, before its receiver goes
    try {
        auto [sender, receiver] = make_channel<AutosaveOutcome>();
        AutosaveJob job{document_clone(d.document), std::move(sender), app.autosave_busy,
                        app.recovery_generation,
                        app.recovery_generation ? app.recovery_generation->load() : 0};
        app.background.autosave = std::move(receiver);
        std::thread(autosave_worker, std::move(job)).detach();
    } catch (...) {
        // No thread: try again at the next opportunity rather than never.
        app.autosave_busy->store(false);
        os::log_target("ivelorn::gui").warn("autosave: {}", THREAD_START_FAILED);
    }
}

std::optional<double> autosave_wait(const App& app, double now) {
    if (!app.drawing || qa_active(app)) return std::nullopt;
    const OpenDrawing& d = *app.drawing;
    if (!d.modified || d.revision == d.autosave_revision) return std::nullopt;
    // A stroke, transform or adjustment ends with input, and input brings frames.
    if (stroke_is_live(d) || d.transform || d.adjustment) return std::nullopt;
    const double wait = d.autosave_time + AUTOSAVE_INTERVAL - now;
    if (wait > 0.0) return wait;
    // Due, and still not started: the previous autosave is running.
    return AUTOSAVE_BUSY_POLL_SECONDS;
}

// ---- the frame steps ---------------------------------------------------------------------------

void poll_file_dialog(App& app, platform::WindowShell& shell) {
    poll_dialog_task(app, repaint_waker(shell), shell.time());
}

void poll_save_outcome(App& app, platform::WindowShell& shell) {
    if (!app.save_receivers.empty() && collect_save_outcomes(app, shell.time())) {
        shell.repaint_after(SAVE_POLL_SECONDS);
    }
    if (app.close_when_saved && app.save_receivers.empty()) {
        app.close_when_saved = false;
        finish_window_close(app, shell);
    }
}

void decide_autosave(App& app, platform::WindowShell& shell) {
    maybe_autosave(app, shell.time());
    if (const std::optional<double> wait = autosave_wait(app, shell.time()))
        shell.repaint_after(*wait);
    // A frame takes the autosave's report (show_write_failures): an idle window draws none by
    // itself while the worker runs.
    if (app.autosave_busy && app.autosave_busy->load()) shell.repaint_after(SAVE_POLL_SECONDS);
}

void wait_for_saves(App& app) {
    while (!app.save_receivers.empty()) {
        PendingSave pending = std::move(app.save_receivers.front());
        app.save_receivers.erase(app.save_receivers.begin());
        Received<SaveOutcome> r = pending.receiver.recv();
        if (r.status == RecvStatus::Message) apply_save_outcome(app, pending, *r.message, 0.0);
    }
    while (app.autosave_busy && app.autosave_busy->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void app_on_exit(App& app) {
    wait_for_saves(app);  // a save or export in flight is finished, not abandoned
    save_app_settings(app);
}

}  // namespace ivelorn
