// The numbered edit commands on the selection and the clipboard, shared by the shortcuts, the
// options bar, the layers panel and the QA runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// Carries out `code` on the open drawing; refusals and failures go to the status toast.
void selection_command(App& app, uint32_t code, int32_t amount, double ui_time);

// Puts the copied image on the clipboard; a message to show when it could not.
std::optional<std::string> copy_to_clipboard(App& app, bool merged);

}  // namespace ivelorn
