/*
 * Runs the commands on whole drawings: new, open, save and export, with their file dialogs and the
 * recent lists. Dialog commands leave a pending task in the App and return; new and open go
 * through replace_drawing, which swaps the drawing and raises the serial. An opened drawing keeps
 * its path only if the file is native, and Save depends on that path: without one it turns into
 * "Save as".
 */
#include "app/document_commands.h"

#include <utility>

#include "app/app.h"
#include "app/background_writes.h"
#include "app/workers.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"
#include "files/formats.h"
#include "files/open.h"
#include "files/settings.h"
#include "os/logging.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

// The name the save dialogs suggest: the drawing's title ("Untitled" on the home screen).
std::string suggested_name(const App& app) {
    return app.drawing ? document_title(*app.drawing) : std::string(tr("Untitled"));
}

// Labels and extensions are copied into strings the request owns, so it does not depend on the
// format tables after this returns.
std::vector<platform::FileFilter> dialog_filters(const std::vector<FormatFilter>& formats) {
    std::vector<platform::FileFilter> out;
    for (const FormatFilter& f : formats)
        out.push_back({std::string(f.label), {f.extensions.begin(), f.extensions.end()}});
    return out;
}

}  // namespace

platform::FileDialogRequest file_dialog_request(const App& app, FileDialogKind kind) {
    platform::FileDialogRequest r;
    switch (kind) {
        case FileDialogKind::Open:
            r.title = tr("Open…");
            r.filters = dialog_filters({{tr("Drawings & images"), open_dialog_extensions()}});
            break;
        case FileDialogKind::SaveAs:
            r.save = true;
            r.title = tr("Save as…");
            r.filters = dialog_filters(save_as_dialog_filters());
            r.suggested_name = suggested_name(app) + "." + std::string(NATIVE_EXTENSION);
            break;
        case FileDialogKind::Export: {
            const bool flip_book = app.drawing && app.drawing->document.anim.has_value();
            r.save = true;
            r.title = tr("Export…");
            const std::vector<FormatFilter> filters = export_dialog_filters(flip_book);
            r.filters = dialog_filters(filters);
            // The name ends as the first filter: a flip-book's animation, else the PNG picture.
            r.suggested_name =
                suggested_name(app) + "." + std::string(filters.front().extensions.front());
            break;
        }
        case FileDialogKind::ReferenceImage:
            r.title = tr("Reference image…");
            r.filters = dialog_filters({{tr("Images"), reference_dialog_extensions()}});
            break;
        case FileDialogKind::None:
            break;
    }
    return r;
}

void start_file_dialog(App& app, FileDialogKind kind) {
    app.pending_dialog = PendingDialog{};  // the earlier dialog's answer is of no interest now
    auto answer = platform::show_file_dialog(file_dialog_request(app, kind));
    app.pending_dialog = PendingDialog{dialog_task(pick_file_task(std::move(answer))), kind};
}

void replace_drawing(App& app, std::optional<OpenDrawing> drawing) {
    app.drawing = std::move(drawing);
    // Closing counts too, so a serial noted earlier no longer matches once the drawing has gone.
    app.drawing_serial += 1;
    // Skipped on the home screen and while the byte count is 0. create_app sets the count before
    // it opens the file argument, so that file is covered too.
    if (app.drawing && app.warm_pixel_bytes > 0) warm_pixel_memory(app.warm_pixel_bytes);
}

void new_document(App& app, uint32_t width, uint32_t height) {
    app.settings.last_size = {width, height};
    // No path: a new drawing has no file yet, so its first Save asks for one.
    replace_drawing(app, open_drawing_new(document_new(width, height), std::nullopt));
    workspace(app).popup = Popup::None;
    set_tool(app, Tool::Brush);
}

void open_dialog(App& app) {
    start_file_dialog(app, FileDialogKind::Open);
}

void open_file(App& app, const std::filesystem::path& path) {
    // A returned error and a thrown exception end up in the same Result, so one branch below
    // reports both.
    Result<Document> doc = Error{};
    try {
        doc = open_document(path);
    } catch (...) {
        // Whatever a file does to a reader, it never ends the program.
        doc = Error{current_exception_text(), {}};
    }
    if (!doc) {
        // The causes too: "read x.png" alone would not say what is wrong with it.
        const std::string text = tr_fmt("Couldn't open {}: {}", path, doc.error().text());
        os::log_target("ivelorn::gui").warn("{}", text);
        set_status_message_until(app, text, NEVER_EXPIRES);
        return;
    }
    // Only a native file may be written back by Save; any other format asks for a native file.
    std::optional<std::filesystem::path> keep;
    if (is_native_path(path)) keep = path;
    // The open has succeeded by now; the recent list and the settings are touched only after this,
    // so a file that failed to open is not listed.
    replace_drawing(app, open_drawing_new(std::move(*doc), std::move(keep)));
    add_recent_file(app, path);
    save_app_settings(app);
    workspace(app).popup = Popup::None;
}

void save_drawing(App& app) {
    if (!app.drawing || !app.drawing->path) {
        save_as_dialog(app);
        return;
    }
    const std::filesystem::path path = *app.drawing->path;
    // The transform is ended before the save starts, so that the save does not begin with one
    // still pending.
    end_transform(app, true);
    start_save(app, path, true);
}

void save_as_dialog(App& app) {
    if (!app.drawing) return;
    start_file_dialog(app, FileDialogKind::SaveAs);
}

void export_dialog(App& app) {
    if (!app.drawing) return;
    start_file_dialog(app, FileDialogKind::Export);
}

void add_recent_file(App& app, const std::filesystem::path& path) {
    add_recent_file(app.settings, path);
}

void add_recent_colour(App& app, Rgb colour) {
    add_recent_colour(app.settings, colour);
}

// The search starts at index 1, so a leading dot does not count: ".png" gives false, "a.png" true,
// and "a." true as well. ".." needs its own test because its second dot sits at index 1.
bool path_has_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "..") return false;
    return name.find('.', 1) != std::string::npos;
}

}  // namespace ivelorn
