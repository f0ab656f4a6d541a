/*
 * Carries out selection and clipboard commands on the open drawing. selection_command deals with
 * the clipboard codes first, then passes the rest through one command_allowed check. A change to
 * the document runs between begin_edit and a closing call: count_selection_change when only the
 * selection moved, commit_edit or commit_edit_whole when layers did. Paste is split in two:
 * request_paste asks the clipboard, and a later event comes back through handle_clipboard_answers,
 * paste_answer and paste_picture. The workspace's copy_origin links the halves, written by a copy
 * and read to place the pasted picture.
 */
#include "app/workspace/selection_commands.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "app/app.h"
#include "app/document_commands.h"
#include "app/frame_steps.h"
#include "app/pending_work.h"
#include "app/workspace/clipboard_picture.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/select.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/workspace.h"
#include "engine/fill_blend.h"
#include "engine/gradient.h"
#include "engine/layer_ops.h"
#include "engine/selection.h"
#include "os/logging.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

constexpr const char* PASTED_LAYER_NAME = "Pasted";

void show(App& app, std::string text, double ui_time) {
    set_status_message(app, std::move(text), ui_time);
}

// A selection-only command: one undo step and a revision when `applies`.
template <class F>
void change_selection(App& app, bool applies, F&& change) {
    // `applies` is tested first, so a command with nothing to act on never reaches begin_edit and
    // leaves no undo step.
    if (!applies || !begin_edit(app)) return;
    OpenDrawing& d = *app.drawing;
    change(d.document);
    count_selection_change(d);
}

// The active layer, or none (with the toast) when it is locked.
Layer* unlocked_active_layer(App& app, double ui_time) {
    // The drawing is dereferenced unchecked, so callers must have passed command_allowed
    // beforehand.
    Document& doc = app.drawing->document;
    // An active index past the last layer gives null without a toast; only a lock is explained to
    // the user.
    if (doc.active >= doc.layers.size()) return nullptr;
    Layer& layer = doc.layers[doc.active];
    if (layer.locked) {
        show(app, std::string(tr(LOCKED_LAYER_MESSAGE)), ui_time);
        return nullptr;
    }
    return &layer;
}

// Clear: the selected part of the active layer (all of it without a selection) removed, whatever
// its alpha lock.
void clear_selected(App& app, double ui_time) {
    if (!command_allowed(app)) return;
    Layer* layer = unlocked_active_layer(app, ui_time);
    if (!layer) return;
    // begin_edit comes after the lock check, so a refused Clear opens no edit.
    if (!begin_edit(app)) return;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    // The layer is looked up afresh, so nothing below depends on the earlier pointer having
    // survived begin_edit.
    layer = &doc.layers[doc.active];
    if (doc.selection) {
        // The split yields a selected and an unselected part; keeping only the unselected one is
        // what erases the selection.
        layer->tiles = split_layer_by_selection(layer->tiles, *doc.selection).unselected;
    } else {
        layer->tiles.clear();
    }
    commit_edit_whole(d);
}

// Has no command_allowed check of its own and relies on selection_command having made it. The lock
// is tested before begin_edit, as in clear_selected.
void fill_selected(App& app, double ui_time) {
    if (!unlocked_active_layer(app, ui_time) || !begin_edit(app)) return;
    OpenDrawing& d = *app.drawing;
    commit_edit(d, fill_selection(d.document, packed_rgb(app.settings.color)));
    add_recent_colour(app.settings, app.settings.color);
}

// The flag is raised before the request goes out, because paste_answer lowers it; raised
// afterwards, it would stay up if the answer came during the call. Without a request function
// nothing is awaited.
void request_paste(App& app) {
    if (workspace(app).clipboard.request) {
        workspace(app).paste_awaited = true;
        workspace(app).clipboard.request({std::string(CLIPBOARD_PNG), std::string(CLIPBOARD_BMP)});
    }
}

}  // namespace

// The request function keeps a reference to the shell, so the shell must outlive the returned
// access. The offer function returns none on success and a message ready to show on failure.
ClipboardAccess system_clipboard(platform::WindowShell& shell) {
    ClipboardAccess access;
    access.offer =
        [](std::vector<platform::ClipboardFormat> formats) -> std::optional<std::string> {
        const Status offered = platform::clipboard_offer(std::move(formats));
        if (offered) return std::nullopt;
        return fmt::format(fmt::runtime(CLIPBOARD_ERROR_MESSAGE), offered.error().message);
    };
    access.request = [&shell](std::vector<std::string> mimes) {
        platform::clipboard_request(shell, std::move(mimes));
    };
    return access;
}

void selection_command(App& app, uint32_t code, int32_t amount, double ui_time) {
    const auto command = SelectionCommand(code);
    // The clipboard codes are handled ahead of the guard, so copying works even while edits are
    // held back. The parts of Cut and Paste that edit check the guard themselves.
    switch (command) {
        case SelectionCommand::Copy:
        case SelectionCommand::CopyMerged:
            if (std::optional<std::string> message =
                    copy_to_clipboard(app, command == SelectionCommand::CopyMerged)) {
                show(app, std::move(*message), ui_time);
            }
            return;
        case SelectionCommand::Cut:
            // A failed copy returns before the clearing, so pixels that never reached the
            // clipboard are not removed. With a locked layer the copy still happens and only the
            // clearing is refused.
            if (std::optional<std::string> message = copy_to_clipboard(app, false)) {
                show(app, std::move(*message), ui_time);
                return;
            }
            clear_selected(app, ui_time);
            return;
        case SelectionCommand::Paste:
            request_paste(app);
            return;
        default:
            break;
    }
    if (!command_allowed(app)) return;
    OpenDrawing& d = *app.drawing;
    // Deselect, GrowShrink and Feather need an existing selection and pass this as `applies`; the
    // other selection-only commands can start from none.
    const bool has_selection = d.document.selection.has_value();
    switch (command) {
        case SelectionCommand::SelectAll:
            change_selection(app, true, [](Document& doc) { select_all(doc); });
            break;
        case SelectionCommand::Deselect:
            change_selection(app, has_selection, [](Document& doc) { doc.selection.reset(); });
            break;
        case SelectionCommand::Invert:
            change_selection(app, true, [](Document& doc) { invert_selection(doc); });
            break;
        case SelectionCommand::GrowShrink:
            change_selection(app, has_selection,
                             [&](Document& doc) { grow_shrink_selection(doc, float(amount)); });
            break;
        case SelectionCommand::Feather:
            change_selection(app, has_selection,
                             [&](Document& doc) { feather_selection(doc, float(amount)); });
            break;
        case SelectionCommand::FromLayerAlpha:
            change_selection(app, true,
                             [](Document& doc) { selection_from_layer_alpha(doc, doc.active); });
            break;
        case SelectionCommand::Clear:
            clear_selected(app, ui_time);
            break;
        case SelectionCommand::Fill:
            fill_selected(app, ui_time);
            break;
        // A code outside the enum ends here and does nothing.
        default:
            break;
    }
}

// None means there is no message to show: either the offer succeeded or no drawing is open.
std::optional<std::string> copy_to_clipboard(App& app, bool merged) {
    if (!app.drawing) return std::nullopt;
    std::optional<CopiedPicture> copied = copied_picture(app.drawing->document, merged);
    if (!copied) return std::string(tr(NOTHING_TO_COPY_MESSAGE));
    const RgbaImage& image = copied->image;
    // Remembers where the copied picture lay and its size, which paste_picture hands to
    // paste_position.
    workspace(app).copy_origin =
        CopyOrigin{copied->at.x0, copied->at.y0, int32_t(image.width), int32_t(image.height)};
    Result<std::vector<platform::ClipboardFormat>> formats = clipboard_formats(image);
    if (!formats)
        return fmt::format(fmt::runtime(CLIPBOARD_ERROR_MESSAGE), formats.error().message);
    if (!workspace(app).clipboard.offer) {
        return fmt::format(fmt::runtime(CLIPBOARD_ERROR_MESSAGE), "no clipboard");
    }
    return workspace(app).clipboard.offer(std::move(*formats));
}

void paste_answer(App& app, const platform::ClipboardReceived& answer, double ui_time) {
    // Lowered before the answer is decoded, so an unusable answer ends the wait too.
    workspace(app).paste_awaited = false;
    Result<RgbaImage> image = clipboard_picture(answer.mime, answer.bytes);
    if (!image) {
        // The log gets the decoding error and the format, while the user sees only the general
        // message. An empty mime stands for a clipboard without a picture.
        os::log_target("ivelorn::gui")
            .warn("paste: {} ({})", image.error().text(),
                  answer.mime.empty() ? "the clipboard offers no picture" : answer.mime);
        show(app, std::string(tr(NO_CLIPBOARD_IMAGE_MESSAGE)), ui_time);
        return;
    }
    paste_picture(app, *image);
}

void paste_picture(App& app, const RgbaImage& image) {
    if (!command_allowed(app) || !begin_edit(app)) return;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    const auto [x, y] = paste_position(workspace(app).copy_origin, doc.width, doc.height,
                                       image.width, image.height);
    add_picture_layer(doc, PASTED_LAYER_NAME, image, x, y);
    // The selection is dropped inside the same edit as the new layer, so one undo step covers
    // both.
    doc.selection.reset();
    commit_edit_whole(d);
    // Switched after the commit, when the pasted layer is already part of the document.
    set_tool(app, Tool::Transform);
}

void handle_clipboard_answers(App& app, platform::WindowShell& shell, FrameEvents events) {
    for (const platform::RawEvent& e : events) {
        if (const auto* answer = std::get_if<platform::ClipboardReceived>(&e)) {
            paste_answer(app, *answer, shell.time());
        }
    }
}

}  // namespace ivelorn
