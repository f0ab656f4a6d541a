#include "platform/file_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace ivelorn::platform {
namespace {

TEST(FileDialogs, WithoutDisplayTheAnswerIsACancel) {
    if (gdk_display_get_default()) GTEST_SKIP() << "a display is open";
    auto answer = show_file_dialog({true, "t", {{"PNG", {"png"}}}, "a.png"});
    std::lock_guard lock(answer->mutex);
    EXPECT_TRUE(answer->done);
    EXPECT_FALSE(answer->path);
}

// Driven by tests/cli/documents_dialog.sh under Xvfb, which types the path the variable names
// into the dialog titled "ivelorn-dialog-test".
TEST(FileDialogs, SaveDialogAnswersTheTypedPath) {
    const char* expected = std::getenv("IVELORN_DIALOG_E2E");
    if (!expected) GTEST_SKIP() << "run by documents_dialog.sh";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    auto answer = show_file_dialog(
        {true, "ivelorn-dialog-test", {{"Ivelorn", {"ivelorn"}}}, "Untitled.ivelorn"});
    const gint64 end = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    bool done = false;
    while (!done && g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
        std::lock_guard lock(answer->mutex);
        done = answer->done;
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(answer->path);
    EXPECT_EQ(*answer->path, std::filesystem::path(expected));
}

}  // namespace
}  // namespace ivelorn::platform
