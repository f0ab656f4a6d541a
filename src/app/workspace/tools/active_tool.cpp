#include "app/workspace/tools/active_tool.h"

namespace ivelorn {

bool is_active_tool(const App& app, Tool tool) {
    return app.tool == tool;
}

const ToolFacts& active_tool_facts(const App& app) {
    return tool_facts(app.tool);
}

}  // namespace ivelorn
