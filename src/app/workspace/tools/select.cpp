#include "app/workspace/tools/select.h"

#include "app/app.h"

namespace ivelorn {

// The press is taken whatever comes of it; the shapes, their drag in `points`, the selection they
// make and the outline drawn while dragging come with the selection tools.
void select_press(App& app, const ToolPress& press) {
    take_press(app.drawing->canvas_input, press);
}
void select_drag(App&, const ToolDrag&) {}
void select_release(App&, platform::Modifiers) {}
void select_overlay(const App&, ImDrawList*, const ViewRect&) {}

void select_cancel(App& app) {
    app.drawing->canvas_input.points.clear();
}

}  // namespace ivelorn
