// The active tool: which tool it is, and the one way it changes.
#pragma once

#include "app/app.h"
#include "app/workspace/tools/tool_facts.h"

namespace ivelorn {

bool is_active_tool(const App& app, Tool tool);

// The facts of the active tool (tool_facts.h).
const ToolFacts& active_tool_facts(const App& app);

}  // namespace ivelorn
