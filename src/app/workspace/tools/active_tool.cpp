#include "app/workspace/tools/active_tool.h"

#include "app/workspace/adjustments.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"

namespace ivelorn {

bool is_active_tool(const App& app, Tool tool) {
    return workspace(app).tool == tool;
}

const ToolFacts& active_tool_facts(const App& app) {
    return tool_facts(workspace(app).tool);
}

void set_tool(App& app, Tool tool) {
    if (workspace(app).tool == tool) return;
    end_adjustment(app, true);
    if (app.drawing) {
        // A selection or lasso-fill drag in progress is abandoned; paint already laid down is
        // never lost to a key: the stroke ends as its release would, as one undo step.
        abandon_drag(app.drawing->canvas_input->gesture);
        if (!app.drawing->canvas_input->owner.is_none()) canvas_release(app, {});
    }
    // Leaving the transform tool commits its transform, which also brings the tool before back.
    if (workspace(app).tool == Tool::Transform) end_transform(app, true);
    if (tool != Tool::Transform) {
        workspace(app).tool = tool;
        return;
    }
    workspace(app).previous_tool = workspace(app).tool;
    workspace(app).tool = Tool::Transform;
    // A refused lift (no layer, a locked or empty one) keeps the tool before.
    if (!lift_transform(app)) workspace(app).tool = workspace(app).previous_tool;
}

void set_tool_as_is(App& app, Tool tool) {
    if (tool == Tool::Transform) {
        set_tool(app, tool);
    } else {
        workspace(app).tool = tool;
    }
}

}  // namespace ivelorn
