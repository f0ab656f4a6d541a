// Flip-book commands: turning the drawing into an animation and back, playback and frames.
#pragma once

namespace ivelorn {

struct App;

// Turns the open drawing into a flip-book, or a flip-book back into a drawing.
void toggle_flipbook(App& app);

}  // namespace ivelorn
