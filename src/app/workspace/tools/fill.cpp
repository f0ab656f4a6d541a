#include "app/workspace/tools/fill.h"

#include "app/app.h"
#include "app/workspace/tools/gradient.h"

namespace ivelorn {

// The bucket and the lasso fill come with the fill tool; the lasso's drag collects `points`.
void fill_press(App& app, const ToolPress& press) {
    if (gradient_fill_mode(app.settings)) gradient_press(app, press);
}

void fill_drag(App& app, const ToolDrag& drag) {
    if (app.drawing->canvas_input.gradient_start) gradient_drag(app, drag);
}

void fill_release(App& app, platform::Modifiers mods) {
    if (app.drawing->canvas_input.gradient_start) gradient_release(app, mods);
}

void fill_cancel(App& app) {
    app.drawing->canvas_input.points.clear();
    gradient_cancel(app);
}

void fill_overlay(const App& app, ImDrawList* list, const ViewRect& rect) {
    gradient_overlay(app, list, rect);
}

}  // namespace ivelorn
