// The desktop clipboard (CLIPBOARD, not the primary selection) through GTK, for pictures.
//
// Copy: the program offers its picture in several formats at once; the bytes stay with the
// clipboard until another program takes it over, and each asker gets the format it names.
// Paste: the formats are asked for one by one, without waiting: GTK answers on the main loop, and
// the answer comes back as a ClipboardReceived input event in a later frame, as dropped files do.
// (A blocking read would run a nested main loop inside the frame being drawn.)
#pragma once

#include <string>
#include <vector>

#include "engine/result.h"
#include "platform/raw_input.h"
#include "platform/window_shell.h"

namespace ivelorn::platform {

struct ClipboardFormat {
    std::string mime;  // the target name, "image/png"
    std::vector<uint8_t> bytes;
};

// Makes this program the clipboard's owner with these formats. Fails when the window system
// refuses the ownership.
Status clipboard_offer(std::vector<ClipboardFormat> formats);

// Asks the clipboard for the first of `mimes` it can give, in that order; the answer is posted to
// `shell` as a ClipboardReceived event (an empty mime when it gave none of them).
void clipboard_request(WindowShell& shell, std::vector<std::string> mimes);

}  // namespace ivelorn::platform
