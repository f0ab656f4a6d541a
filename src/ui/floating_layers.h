// The toolkit's windows as the layers of the screen, lowest first: the panels (toolbar, canvas),
// the middle layer (side sliders, options bar, dialog windows), the foreground layer (popup
// sheets, the transform bar, the adjustment dialog, and the popups and modal questions the
// toolkit opens), and the toolkit's own top-most layer (tooltips, the toast). A frame:
//   1. every floating window says which layer it belongs to while it is laid out
//      (keep_on_layer);
//   2. when the toolkit ends the frame, after its own focus changes, the windows are put in layer
//      order, each keeping its place among its own layer (the one clicked last on top), so that
//      neither a window appearing late nor a click lifts a window over a higher layer;
//   3. the frame is drawn in that order, and in the next frame the toolkit hovers in it; window_at
//      tells which window takes the pointer at any point by the same rule.
#pragma once

#include <imgui.h>

#include <cstdint>

struct ImGuiWindow;

namespace ivelorn {

enum class UiLayer : uint8_t {
    Middle,      // side sliders, the options bar, dialog windows
    Foreground,  // popup sheets, the transform bar
};

// Marks the current window (call between its Begin and End) as a floating element of `layer`;
// the first call in a toolkit context makes that context keep its windows in layer order.
void keep_on_layer(UiLayer layer);

// The window that takes the pointer at screen point p: the topmost window shown in the frame
// before that contains p and accepts the pointer (windows drawing nothing, such as the toolkit's
// implicit fallback window, are no layer); while a modal popup is open, the modal itself for
// every point outside it. Null where no window is.
const ImGuiWindow* window_at(ImVec2 p);

}  // namespace ivelorn
