// The system's open and save dialogs (GtkFileChooserNative: the desktop portal where there is
// one, GTK's own dialog otherwise). A dialog runs beside the frames: showing it returns at once,
// and its answer is filled in on the main loop when the user closes it.
//
// 1. show_file_dialog builds the chooser from the request and shows it;
// 2. the frames go on; whoever polls the answer leaves a Waker in it;
// 3. on the dialog's response the answer gets the chosen path (none on cancel), is marked done
//    and the waker asks the window for a frame, which collects it.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_shell.h"

namespace ivelorn::platform {

struct FileFilter {
    std::string name;                     // shown as written
    std::vector<std::string> extensions;  // without the dot; matched in any letter case
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct FileDialogRequest {
    bool save = false;  // a save dialog (asks before overwriting) instead of an open dialog
    std::string title;
    std::vector<FileFilter> filters;  // the first one is selected
    std::string suggested_name;       // save dialogs only; empty for none
    friend bool operator==(const FileDialogRequest&, const FileDialogRequest&) = default;
};

// The answer of one dialog, shared between the dialog and whoever waits for it.
struct FileDialogAnswer {
    std::mutex mutex;
    bool done = false;
    std::optional<std::filesystem::path> path;  // none: cancelled
    Waker waker;                                // woken once when the answer is done
};

// Shows the dialog; must run on the main thread. Without a display the answer is a cancel at once.
std::shared_ptr<FileDialogAnswer> show_file_dialog(const FileDialogRequest& request);

// Completes an answer and wakes its waiter (the dialog's response; also for tests).
void finish_file_dialog(FileDialogAnswer& answer, std::optional<std::filesystem::path> path);

}  // namespace ivelorn::platform
