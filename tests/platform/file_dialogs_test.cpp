#include "platform/file_dialogs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ivelorn::platform {
namespace {

TEST(FileDialogs, WithoutDisplayTheAnswerIsACancel) {
    if (gdk_display_get_default()) GTEST_SKIP() << "a display is open";
    auto answer = show_file_dialog({true, "t", {{"PNG", {"png"}}}, "a.png"});
    std::lock_guard lock(answer->mutex);
    EXPECT_TRUE(answer->done);
    EXPECT_FALSE(answer->path);
}

// The save dialog titled `title` once it is shown, if it is.
GtkWindow* shown_dialog(const char* title) {
    GList* list = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* l = list; l && !found; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        if (GTK_IS_FILE_CHOOSER(w) && gtk_widget_get_mapped(GTK_WIDGET(w)) &&
            g_strcmp0(gtk_window_get_title(w), title) == 0) {
            found = w;
        }
    }
    g_list_free(list);
    return found;
}

// What the dialog shows the person at the keyboard: whether its name field has the keys, and
// what the field holds. A line goes to standard output whenever that changes, so that the
// script typing into it waits on what is there, not on the clock.
std::string dialog_state(GtkWindow* dialog) {
    const bool typing = gtk_window_is_active(dialog) && GTK_IS_ENTRY(gtk_window_get_focus(dialog));
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
    std::string state = std::string(typing ? "name field focused" : "name field not focused") +
                        ", holding \"" + (name ? name : "") + "\"";
    g_free(name);
    return state;
}

// Driven by tests/cli/documents_dialog.sh under Xvfb, which types the path the variable names
// into the dialog titled "ivelorn-dialog-test".
TEST(FileDialogs, SaveDialogAnswersTheTypedPath) {
    const char* expected = std::getenv("IVELORN_DIALOG_E2E");
    if (!expected) GTEST_SKIP() << "run by documents_dialog.sh";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    auto answer = show_file_dialog(
        {true, "ivelorn-dialog-test", {{"Ivelorn", {"ivelorn"}}}, "Untitled.ivelorn"});
    const gint64 end = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    bool done = false;
    std::string reported;
    while (!done && g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
        if (GtkWindow* dialog = shown_dialog("ivelorn-dialog-test")) {
            if (std::string state = dialog_state(dialog); state != reported) {
                std::printf("dialog: %s\n", state.c_str());
                std::fflush(stdout);
                reported = std::move(state);
            }
        }
        std::lock_guard lock(answer->mutex);
        done = answer->done;
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(answer->path);
    EXPECT_EQ(*answer->path, std::filesystem::path(expected));
}

}  // namespace
}  // namespace ivelorn::platform
