/*
 * Checks a dialog task by polling it by hand, with no real dialog: the test holds the answer the
 * task waits on and finishes it itself.
 */
#include "ui/file_dialog_task.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

TEST(DialogTask, NotReadyWhileOpenThenThePathOnce) {
    auto answer = std::make_shared<platform::FileDialogAnswer>();
    DialogTask task = dialog_task(pick_file_task(answer));
    EXPECT_FALSE(task.poll(platform::Waker{}));
    // Polling again while the dialog is open must not use the task up.
    EXPECT_FALSE(task.poll(platform::Waker{}));
    platform::finish_file_dialog(*answer, std::filesystem::path("/x/a.png"));
    EXPECT_EQ(task.poll(platform::Waker{}), DialogPaths{"/x/a.png"});
    // Finished: a stray poll never hands the path out twice.
    EXPECT_EQ(task.poll(platform::Waker{}), DialogPaths{});
}

TEST(DialogTask, CancelGivesAnEmptyList) {
    auto answer = std::make_shared<platform::FileDialogAnswer>();
    DialogTask task = dialog_task(pick_file_task(answer));
    platform::finish_file_dialog(*answer, std::nullopt);
    platform::finish_file_dialog(*answer, std::filesystem::path("/late"));  // only the first counts
    // Cancelling is a ready result holding no paths, distinct from the false-like result of an
    // open dialog.
    EXPECT_EQ(task.poll(platform::Waker{}), DialogPaths{});
}

}  // namespace
}  // namespace ivelorn
