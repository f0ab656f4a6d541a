// Escape goes to what is on top, one thing per press. Each frame, before the screens are laid out:
//   1. route_escape looks at the frame's press of Escape: a text field being edited takes it (the
//      toolkit ends the edit and puts the text back), else the topmost popup of the toolkit that is
//      not a modal question (a drop-down list) takes it and is closed here;
//   2. what lies under them (popup sheets, dialogs, bars, the modal question) asks escape_pressed,
//      true only for a press that nothing above took; a popup sheet that closes on it takes it
//      too, so that a bar or dialog under the sheet stays.
#pragma once

namespace ivelorn {

// Call once a frame, after the toolkit's new frame and before anything asks escape_pressed.
void route_escape();

// Escape was pressed this frame and nothing above the caller took the press.
bool escape_pressed();

// The caller closes on this frame's press: nothing laid out after it sees the press.
void take_escape();

}  // namespace ivelorn
