// The layers sheet's body without the window around it, for callers that run the toolkit's frame
// themselves (the benchmark). `ui_time` is the UI clock, for the toasts of the commands.
#pragma once

namespace ivelorn {

struct App;

void layers_panel_at(App& app, float width, double ui_time);

}  // namespace ivelorn
