#include "app/workers.h"

#include <chrono>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "app/app.h"
#include "app/background_writes.h"
#include "app/pending_work.h"
#include "engine/pixel_memory.h"
#include "files/export.h"
#include "files/native_document.h"
#include "files/settings.h"
#include "os/logging.h"

namespace ivelorn {

// The outermost message of whatever escaped a job.
std::string current_exception_text() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unexpected failure";
    }
}

namespace {

// Stores false into the flag however the autosave ends.
struct BusyReset {
    std::atomic<bool>* flag;
    ~BusyReset() {
        if (flag) flag->store(false);
    }
};

}  // namespace

void export_worker(SaveJob job) {
    SaveOutcome outcome{job.path, job.is_save, std::nullopt};
    try {
        // With its causes: "write x.png" alone would not say why.
        if (Status s = export_file(job.document, job.path); !s) outcome.error = s.error().text();
    } catch (...) {
        outcome.error = current_exception_text();
    }
    try {
        job.sender.send(std::move(outcome));
    } catch (...) {
        // Nothing can be reported; the dropped sender tells the receiver that no message comes.
    }
}

void autosave_worker(AutosaveJob job) {
    BusyReset reset{job.busy.get()};
    try {
        std::error_code ec;
        std::filesystem::create_directories(config_dir(), ec);
        const std::filesystem::path path = recovery_path();
        Status s = save_document(job.document, path);
        AutosaveOutcome outcome;
        if (!s) {
            outcome.error = s.error().text();
            os::log_target("ivelorn::gui").warn("autosave: {}", *outcome.error);
        } else if (job.generation && job.generation->load() != job.generation_at_start) {
            // The recovery file was deleted while this one was written: it must not come back.
            std::filesystem::remove(path, ec);
        }
        job.report.send(std::move(outcome));
    } catch (...) {
        try {
            const std::string why = current_exception_text();
            os::log_target("ivelorn::gui").warn("autosave: {}", why);
            job.report.send(AutosaveOutcome{why});
        } catch (...) {
        }
    }
    job.document = Document{};  // release the tiles before the flag says the job is over
}

void start_save(App& app, const std::filesystem::path& path, bool is_save) {
    if (!app.drawing) return;
    remember_export_folder(app, path);
    auto [sender, receiver] = make_channel<SaveOutcome>();
    PendingSave pending{std::move(receiver), app.drawing_serial, app.drawing->revision};
    try {
        SaveJob job{std::move(sender), committed_document(*app.drawing), path, is_save};
        std::thread(export_worker, std::move(job)).detach();
    } catch (...) {
        // No job: the outcome is a failure that the next frame reports like any other.
        std::string why = current_exception_text();
        try {
            throw;
        } catch (const std::system_error&) {
            why = THREAD_START_FAILED;
        } catch (...) {
        }
        auto [failed_sender, failed_receiver] = make_channel<SaveOutcome>();
        failed_sender.send(SaveOutcome{path, is_save, std::move(why)});
        pending.receiver = std::move(failed_receiver);
    }
    app.save_receivers.push_back(std::move(pending));
}

std::filesystem::path recovery_path() {
    return config_dir() / "recovery.ivelorn";
}

void delete_recovery_file(App& app) {
    if (app.recovery_generation) app.recovery_generation->fetch_add(1);
    std::error_code ec;
    std::filesystem::remove(recovery_path(), ec);
}

void warm_pixel_memory(size_t bytes) {
    static std::atomic<bool> running{false};
    if (running.exchange(true)) return;
    try {
        std::thread([bytes] {
            pixel_pool_warm(bytes);
            running.store(false);
        }).detach();
    } catch (...) {
        running.store(false);  // a head start, not a need
    }
}

bool save_in_flight(const App& app) {
    return !app.save_receivers.empty();
}

platform::Waker repaint_waker(const platform::WindowShell& shell) {
    return shell.waker();
}

}  // namespace ivelorn
