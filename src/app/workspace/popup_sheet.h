// Where a popup sheet goes and when it closes, apart from the window so that it can be checked.
#pragma once

#include "ui/tooltips.h"

namespace ivelorn {

struct App;

// A popup sheet is on the screen: one is open and the interface is not hidden.
bool popup_sheet_shown(const App& app);

// The sheet's left edge: the anchor's left edge, moved left when the sheet would end within 8
// points of the screen's right edge, but never starting within 8 points of its left edge.
float sheet_left(float anchor_left, float width, float screen_left, float screen_right);

struct SheetPointer {
    bool escape = false;   // Escape was pressed this frame and no drop-down list took it
    bool pressed = false;  // a pointer button went down this frame
    bool hovered = false;  // the toolkit has the sheet (or a window of its own) under the pointer
    float x = 0, y = 0;    // the pointer
};

// Escape, or a press away from the sheet and its anchor. A press on the anchor is the toolbar
// button's: it toggles the sheet itself.
bool sheet_closes(const SheetPointer& p, const AnchorRect& sheet, const AnchorRect& anchor);

}  // namespace ivelorn
