// The one file dialog the App waits on, and what its answer is for (document_commands.h starts
// dialogs, autosave.h acts on their answers).
#pragma once

#include <cstdint>

#include "ui/file_dialog_task.h"

namespace ivelorn {

// What a pending dialog is for.
enum class FileDialogKind : uint8_t {
    Open = 0,            // open_file with the path
    SaveAs = 1,          // a save to the path (the native extension added when it has none)
    Export = 2,          // an export to the path ("png" added when it has none)
    ReferenceImage = 3,  // the reference window's picture
    None = 255,          // no dialog is pending
};

struct PendingDialog {
    DialogTask task;
    FileDialogKind kind = FileDialogKind::None;
};

}  // namespace ivelorn
