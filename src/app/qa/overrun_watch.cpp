/*
 * Each watched frame pools the results of four checks as text lines in a set, keeps the lines that
 * the previous frame also had, and then takes its place. The command either restarts this with
 * empty sets or reports and empties what was kept.
 */
#include "app/qa/overrun_watch.h"

#include <fmt/format.h>
#include <imgui.h>

#include <cmath>

#include "ui/text_overruns.h"

namespace ivelorn {

void overrun_command(OverrunWatch& watch, QaHost& host, std::string_view args) {
    if (args == "watch") {
        watch = OverrunWatch{true, {}, {}};
        return;
    }
    const ViewRect screen = host.screen_rect();
    host.report(fmt::format("qa: overruns {} {}x{}", watch.kept.size(),
                            std::lround(screen.x1 - screen.x0),
                            std::lround(screen.y1 - screen.y0)));
    for (const std::string& line : watch.kept) host.report("qa: overrun " + line);
    // last_frame stays, so an overrun still on screen is kept again at the next watched frame.
    watch.kept.clear();
}

void watch_frame_for_overruns(OverrunWatch& watch) {
    if (!watch.on) return;
    const ImGuiIO& io = ImGui::GetIO();
    std::set<std::string> now;
    const std::vector<const ImDrawList*> lists = frame_draw_lists();
    std::vector<TextOverrun> found = find_text_overruns(lists, *io.Fonts, io.DisplaySize);
    for (TextOverrun& o : find_missing_glyphs(lists, *io.Fonts)) found.push_back(std::move(o));
    for (TextOverrun& o : find_window_overruns(io.DisplaySize)) found.push_back(std::move(o));
    for (TextOverrun& o : cut_texts_of_this_frame()) found.push_back(std::move(o));
    // The rounded position is part of the line, so text that moves between frames usually does not
    // match.
    for (const TextOverrun& o : found) {
        now.insert(fmt::format("{}: \"{}\" at {:.0f}..{:.0f}, {:.0f}..{:.0f} in {:.0f}..{:.0f}",
                               o.owner, o.text, o.min.x, o.max.x, o.min.y, o.max.y, o.clip.x,
                               o.clip.z));
    }
    for (const std::string& line : now) {
        if (watch.last_frame.contains(line)) watch.kept.insert(line);
    }
    // Replaced only after the comparison, or every line would match itself.
    watch.last_frame = std::move(now);
}

}  // namespace ivelorn
