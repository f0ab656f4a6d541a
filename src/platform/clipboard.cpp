#include "platform/clipboard.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace ivelorn::platform {
namespace {

GtkClipboard* system_clipboard() {
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// What the clipboard holds while this program owns it; freed when it is cleared.
struct Offer {
    std::vector<ClipboardFormat> formats;
};

void give_format(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    const auto& offer = *static_cast<const Offer*>(data);
    if (info >= offer.formats.size()) return;
    const ClipboardFormat& f = offer.formats[info];
    gtk_selection_data_set(selection, gdk_atom_intern(f.mime.c_str(), FALSE), 8, f.bytes.data(),
                           gint(f.bytes.size()));
}

void drop_offer(GtkClipboard*, gpointer data) {
    delete static_cast<Offer*>(data);
}

// One request in flight: the formats still to ask for, first one next.
struct Request {
    WindowShell* shell = nullptr;
    std::vector<std::string> mimes;
    size_t next = 0;
};

void ask_next(std::unique_ptr<Request> request);

void answered(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    const gint length = selection ? gtk_selection_data_get_length(selection) : -1;
    if (length > 0) {
        const guchar* bytes = gtk_selection_data_get_data(selection);
        request->shell->post(ClipboardReceived{request->mimes[request->next - 1],
                                               std::vector<uint8_t>(bytes, bytes + length)});
        return;
    }
    ask_next(std::move(request));
}

void ask_next(std::unique_ptr<Request> request) {
    if (request->next >= request->mimes.size()) {
        request->shell->post(ClipboardReceived{});
        return;
    }
    const std::string& mime = request->mimes[request->next++];
    const GdkAtom target = gdk_atom_intern(mime.c_str(), FALSE);
    gtk_clipboard_request_contents(system_clipboard(), target, answered, request.release());
}

}  // namespace

Status clipboard_offer(std::vector<ClipboardFormat> formats) {
    GtkClipboard* clipboard = system_clipboard();
    if (!clipboard) return Error{"no clipboard on this display", {}};
    std::vector<GtkTargetEntry> targets;
    for (size_t i = 0; i < formats.size(); ++i) {
        targets.push_back({const_cast<gchar*>(formats[i].mime.c_str()), 0, guint(i)});
    }
    auto offer = std::make_unique<Offer>(Offer{std::move(formats)});
    // The target names point into the offer, which the clipboard keeps alive from here on.
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i].target = const_cast<gchar*>(offer->formats[i].mime.c_str());
    }
    Offer* kept = offer.release();
    if (!gtk_clipboard_set_with_data(clipboard, targets.data(), guint(targets.size()), give_format,
                                     drop_offer, kept)) {
        delete kept;
        return Error{"the window system refused the clipboard", {}};
    }
    // A clipboard manager, where the desktop runs one, keeps the picture after this program ends.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return {};
}

void clipboard_request(WindowShell& shell, std::vector<std::string> mimes) {
    ask_next(std::make_unique<Request>(Request{&shell, std::move(mimes), 0}));
}

}  // namespace ivelorn::platform
