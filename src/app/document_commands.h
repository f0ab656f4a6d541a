// The commands that create, open, save and export whole drawings, and the file dialogs they
// start. A dialog is never waited for: the command stores it in the App as the one pending
// dialog, and the frame update acts on the chosen path (autosave.h, poll_file_dialog).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/open_drawing.h"
#include "app/pending_dialog.h"
#include "platform/file_dialogs.h"

namespace ivelorn {

struct App;

// The description of the dialog of each kind for the App's current drawing (filters, suggested
// name). Kinds other than Open, SaveAs and Export give an open dialog without filters.
platform::FileDialogRequest file_dialog_request(const App& app, FileDialogKind kind);

// Replaces a pending dialog (its answer is then ignored) by a new one of this kind.
void start_file_dialog(App& app, FileDialogKind kind);

// The open drawing becomes `drawing` (none: the home screen). Every replacement counts, so a
// save that reports later can tell whether the drawing it saved is still the open one.
void replace_drawing(App& app, std::optional<OpenDrawing> drawing);

void new_document(App& app, uint32_t width, uint32_t height);
void open_dialog(App& app);
// Opens the file as the drawing; on failure the toast says why and nothing else changes.
void open_file(App& app, const std::filesystem::path& path);
// Save: to the drawing's native file, or through "Save as" when it has none.
void save_drawing(App& app);
void save_as_dialog(App& app);
void export_dialog(App& app);
void add_recent_file(App& app, const std::filesystem::path& path);
void add_recent_colour(App& app, Rgb colour);

// True when the file name has an extension: a "." after its first character (".." has none).
bool path_has_extension(const std::filesystem::path& path);

}  // namespace ivelorn
