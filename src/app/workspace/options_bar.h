// The options bar's per-tool controls. Which tool shows which controls is a fact of the tool
// (ToolFacts::options_body); the bar itself is declared in panels.h.
#pragma once

#include <cstdint>
#include <optional>

#include "app/command_table.h"

namespace ivelorn {

struct App;
struct ThemeColors;
class FlowRow;

// The selection command a button of this frame asked for.
struct PendingSelectionCommand {
    CommandId command;
};

// A tool's controls laid out along the bar's row; the selection command a button asked for.
using OptionsBody = std::optional<PendingSelectionCommand> (*)(App&, FlowRow&, const ThemeColors&);

std::optional<PendingSelectionCommand> fill_options(App& app, FlowRow& row, const ThemeColors& c);
std::optional<PendingSelectionCommand> select_options(App& app, FlowRow& row, const ThemeColors& c);
std::optional<PendingSelectionCommand> retouch_options(App& app, FlowRow& row,
                                                       const ThemeColors& c);

}  // namespace ivelorn
