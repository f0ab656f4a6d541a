// The active tool: which tool it is, and the one way it changes.
#pragma once

#include "app/app.h"
#include "app/workspace/tools/tool_facts.h"

namespace ivelorn {

bool is_active_tool(const App& app, Tool tool);

// The facts of the active tool (tool_facts.h).
const ToolFacts& active_tool_facts(const App& app);

// Makes `tool` the active tool; nothing when it already is. A pending adjustment is committed, a
// selection or lasso-fill drag abandoned and any other gesture in progress finished as its
// release would finish it, first; leaving the transform tool commits its transform.
// Entering the transform tool keeps the tool before it in `previous_tool` and lifts the pixels to
// transform (a locked or empty layer keeps the tool before, with a toast).
void set_tool(App& app, Tool tool);

// The QA word "tool": the transform tool is entered through set_tool, which lifts the pixels; any
// other tool is set as it is, so that a script can look at a pending transform or adjustment with
// another tool active (nothing is committed, no gesture is finished and the tool before is not
// kept).
void set_tool_as_is(App& app, Tool tool);

}  // namespace ivelorn
