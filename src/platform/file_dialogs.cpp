/*
 * Builds a GTK native file chooser from a request and passes its result back through a shared
 * answer. The call that shows the dialog returns while it is still open; GTK's "response" signal
 * later runs on_response, which reads the path and completes the answer through
 * finish_file_dialog. ResponseData holds its own shared pointer, so the answer stays alive even
 * when the caller has dropped its copy.
 */
#include "platform/file_dialogs.h"

#include <gtk/gtk.h>

#include <cctype>
#include <utility>

namespace ivelorn::platform {
namespace {

// "*.png" written as "*.[pP][nN][gG]": GTK 3 patterns are case-sensitive, files are not.
std::string case_blind_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (unsigned char c : extension) {
        // Only letters need a set of both cases: "mp3" becomes "*.[mM][pP]3".
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += char(std::tolower(c));
            pattern += char(std::toupper(c));
            pattern += ']';
        } else {
            pattern += char(c);
        }
    }
    return pattern;
}

// The visible top-level window, so that the dialog stays in front of it.
GtkWindow* parent_window() {
    GList* list = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* l = list; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        if (gtk_widget_get_visible(GTK_WIDGET(w)) &&
            gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL) {
            found = w;
            break;
        }
    }
    // Frees the list cells only; the windows still belong to GTK.
    g_list_free(list);
    return found;
}

struct ResponseData {
    std::shared_ptr<FileDialogAnswer> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* d = static_cast<ResponseData*>(data);
    std::optional<std::filesystem::path> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = std::filesystem::path(name);
            g_free(name);
        }
    }
    // Runs for every response, so a cancelled dialog also completes its answer, with no path.
    finish_file_dialog(*d->answer, std::move(path));
    delete d;
    // Gives back the reference that gtk_file_chooser_native_new returned; it kept the dialog alive
    // while it was open.
    g_object_unref(dialog);
}

}  // namespace

void finish_file_dialog(FileDialogAnswer& answer, std::optional<std::filesystem::path> path) {
    // Moved out under the lock and woken after the lock is released, so code that runs on waking
    // can lock the answer at once.
    Waker waker;
    {
        std::lock_guard lock(answer.mutex);
        // The first completion wins: a later one neither changes the path nor wakes the waiter
        // again.
        if (answer.done) return;
        answer.done = true;
        answer.path = std::move(path);
        waker = std::move(answer.waker);
    }
    waker.wake();
}

std::shared_ptr<FileDialogAnswer> show_file_dialog(const FileDialogRequest& request) {
    auto answer = std::make_shared<FileDialogAnswer>();
    if (!gdk_display_get_default()) {
        finish_file_dialog(*answer, std::nullopt);
        return answer;
    }
    GtkWindow* parent = parent_window();
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        request.title.c_str(), parent,
        request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
    for (const FileFilter& f : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& ext : f.extensions)
            gtk_file_filter_add_pattern(filter, case_blind_pattern(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    if (request.save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!request.suggested_name.empty())
            gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    }
    g_signal_connect(native, "response", G_CALLBACK(on_response), new ResponseData{answer});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
    return answer;
}

}  // namespace ivelorn::platform
