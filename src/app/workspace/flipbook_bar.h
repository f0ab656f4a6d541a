// The flip-book bar's controls without the window around them, for callers that run the
// toolkit's frame themselves (the tests). `now` is the UI clock, `bar_width` the bar's width.
#pragma once

namespace ivelorn {

struct App;

void flipbook_controls(App& app, double now, float bar_width);

}  // namespace ivelorn
