// The numbered edit commands on the selection and the clipboard, shared by the shortcuts, the
// options bar, the layers panel and the QA runner.
//
// Codes 0 to 7 (and the clearing half of Cut) do nothing while no drawing is open, a stroke is
// live, or a free transform or an adjustment preview waits. Copy and Copy merged always copy.
// The selection-only commands (0 to 5) are one undo step each and count a revision without
// marking the drawing modified: a selection is not saved with it.
//
// Paste asks the clipboard and returns; the picture arrives with a later frame's input
// (handle_clipboard_answers), and only then is it checked against the drawing's state and pasted
// as a new "Pasted" layer above the active one, which the transform tool then takes up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/workspace/workspace.h"
#include "engine/image.h"
#include "platform/clipboard.h"

namespace ivelorn {

struct App;

enum class SelectionCommand : uint32_t {
    SelectAll = 0,
    Deselect = 1,
    Invert = 2,
    GrowShrink = 3,  // amount: pixels, positive grows
    Feather = 4,     // amount: radius in pixels
    FromLayerAlpha = 5,
    Clear = 6,
    Fill = 7,
    Copy = 8,
    CopyMerged = 9,
    Cut = 10,
    Paste = 11,
};

inline constexpr const char* NOTHING_TO_COPY_MESSAGE = "Nothing to copy here.";
inline constexpr const char* NO_CLIPBOARD_IMAGE_MESSAGE = "The clipboard has no image.";
inline constexpr const char* CLIPBOARD_ERROR_MESSAGE =
    "Unknown error while interacting with the clipboard: {}";

ClipboardAccess system_clipboard(platform::WindowShell& shell);

// Carries out `code` on the open drawing; refusals and failures go to the status toast.
void selection_command(App& app, uint32_t code, int32_t amount, double ui_time);

// Puts the copied image on the clipboard; a message to show when it could not.
std::optional<std::string> copy_to_clipboard(App& app, bool merged);

// The clipboard's answer turned into a paste: the picture, or "The clipboard has no image.".
void paste_answer(App& app, const platform::ClipboardReceived& answer, double ui_time);

// Pastes a straight picture as a new layer (nothing while the guard holds it back).
void paste_picture(App& app, const RgbaImage& image);

}  // namespace ivelorn
