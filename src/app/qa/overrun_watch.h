// The QA runner's watch over cut text: while on, every frame's glyphs are checked against the
// rectangles they are drawn in and for stand-ins of missing characters (ui/text_overruns.h), and
// each overrun that lasts two frames in a row is kept until the script asks for the report. A
// single frame does not count: a window that sizes itself to its contents takes the new size a
// frame after the contents changed.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "app/qa/qa_host.h"

namespace ivelorn {

struct OverrunWatch {
    bool on = false;
    std::set<std::string> last_frame;  // the overruns of the frame before, one line each
    std::set<std::string> kept;        // those seen in two frames in a row since the last report
};

// "overruns:watch" turns the watch on (and forgets what was kept); "overruns" writes
// "qa: overruns N WxH" with the number kept and the screen size, then one "qa: overrun " line
// each, and forgets them.
void overrun_command(OverrunWatch& watch, QaHost& host, std::string_view args);

// Checks the frame being built (call at its end, while the fonts in use are settled).
void watch_frame_for_overruns(OverrunWatch& watch);

}  // namespace ivelorn
