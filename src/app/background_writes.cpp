/*
 * Reports failures of the program's own writes without repeating them frame after frame. A
 * settings save and a finished autosave each go through note_outcome, which keeps one failing flag
 * per kind and queues a text in app.background.unshown. The frame step then empties that queue
 * into a single status message.
 */
#include "app/background_writes.h"

#include <optional>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/frame_steps.h"
#include "files/durable_write.h"
#include "files/settings.h"
#include "os/logging.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

// One outcome of a write of a kind that `failing` follows: its failure (`toast`, none for a
// success) is shown when the last one of the kind worked.
void note_outcome(App& app, bool& failing, std::optional<std::string> toast) {
    // Must run before the flag is overwritten below, or no failure would ever be queued. Fail,
    // fail, success, fail queues the first and the fourth text.
    if (toast && !failing) app.background.unshown.push_back(std::move(*toast));
    failing = toast.has_value();
}

}  // namespace

void save_app_settings(App& app) {
    const Status saved = save_settings(app.settings);
    std::optional<std::string> toast;
    if (!saved) {
        os::log_target("ivelorn::settings").warn("{}", saved.error().text());
        toast = tr_fmt("Couldn't save the settings: {}", saved.error().text());
    }
    note_outcome(app, app.background.settings_failing, std::move(toast));
}

void take_autosave_outcome(App& app) {
    Received<AutosaveOutcome> r = app.background.autosave.try_recv();
    // Empty and Disconnected both leave the failing flag as it was: no report counts neither as
    // success nor as failure.
    if (r.status != RecvStatus::Message) return;
    std::optional<std::string> toast;
    if (r.message->error) toast = tr_fmt("Couldn't autosave: {}", *r.message->error);
    note_outcome(app, app.background.autosave_failing, std::move(toast));
}

void remember_export_folder(App& app, const std::filesystem::path& target) {
    const Result<std::filesystem::path> file = replaced_file(target);
    // When the link can't be resolved, the target's own folder is used. A bare "a.png" has an
    // empty parent, stored as ".".
    const std::filesystem::path folder = (file ? *file : target).parent_path();
    if (add_export_folder(app.settings, folder.empty() ? "." : folder)) save_app_settings(app);
}

void show_background_failures(App& app, double now) {
    // Taken before the empty test, so a failure that has just arrived is shown in this frame.
    take_autosave_outcome(app);
    if (app.background.unshown.empty()) return;
    std::string text;
    for (const std::string& failure : app.background.unshown) {
        if (!text.empty()) text += "\n";
        text += failure;
    }
    app.background.unshown.clear();
    set_status_message_until(app, std::move(text), now + SAVE_FAILED_SECONDS);
}

// ---- the frame step ----------------------------------------------------------------------------

void show_write_failures(App& app, platform::WindowShell& shell) {
    show_background_failures(app, shell.time());
}

}  // namespace ivelorn
