/*
 * Turns a dialog's shared answer into a result the frame loop can poll, with DialogTask handing it
 * out only once.
 */
#include "ui/file_dialog_task.h"

#include <mutex>
#include <utility>

namespace ivelorn {

std::optional<DialogPaths> PickFileTask::poll(const platform::Waker& waker) {
    if (!answer_) return DialogPaths{};
    // Testing done and storing the waker under one lock keeps an answer completed under that mutex
    // from slipping in between unnoticed.
    std::lock_guard lock(answer_->mutex);
    if (!answer_->done) {
        answer_->waker = waker;
        return std::nullopt;
    }
    DialogPaths paths;
    if (answer_->path) paths.push_back(*answer_->path);
    return paths;
}

PickFileTask pick_file_task(std::shared_ptr<platform::FileDialogAnswer> answer) {
    return PickFileTask(std::move(answer));
}

std::optional<DialogPaths> DialogTask::poll(const platform::Waker& waker) {
    if (!pick_) return DialogPaths{};
    std::optional<DialogPaths> result = pick_->poll(waker);
    if (result) pick_.reset();
    return result;
}

DialogTask dialog_task(PickFileTask pick) {
    return DialogTask(std::move(pick));
}

}  // namespace ivelorn
