// The pending system file dialog as a task the frame update polls without waiting.
//
// The application keeps one DialogTask (with what the dialog is for). Each frame it polls the
// task with a Waker: while the dialog is open the task says "not ready" and keeps the waker; when
// the dialog closes the waker asks for a frame and that frame's poll returns the chosen paths.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file_dialogs.h"
#include "platform/window_shell.h"

namespace ivelorn {

// What a finished dialog returns: empty when cancelled, else the chosen file.
using DialogPaths = std::vector<std::filesystem::path>;

// Polls one shown dialog.
class PickFileTask {
  public:
    explicit PickFileTask(std::shared_ptr<platform::FileDialogAnswer> answer)
        : answer_(std::move(answer)) {}
    // None while the dialog is open (the waker is kept and woken when it closes); else the list.
    std::optional<DialogPaths> poll(const platform::Waker& waker);

  private:
    std::shared_ptr<platform::FileDialogAnswer> answer_;
};

PickFileTask pick_file_task(std::shared_ptr<platform::FileDialogAnswer> answer);

// The box the application keeps. Once it has returned its list it returns an empty list (a
// cancel) to any further poll, so a stray poll can never act on a path twice.
class DialogTask {
  public:
    DialogTask() = default;
    explicit DialogTask(PickFileTask pick) : pick_(std::move(pick)) {}
    std::optional<DialogPaths> poll(const platform::Waker& waker);

  private:
    std::optional<PickFileTask> pick_;
};

DialogTask dialog_task(PickFileTask pick);

}  // namespace ivelorn
