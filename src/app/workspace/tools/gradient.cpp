#include "app/workspace/tools/gradient.h"

#include "app/app.h"
#include "app/workspace/tools/brush.h"

namespace ivelorn {

bool gradient_fill_mode(const Settings& s) {
    return s.fill_mode == FillMode::LinearGradient || s.fill_mode == FillMode::RadialGradient;
}

// The gradient's press, its drag and its preview come with the gradient tool.
void gradient_press(App&, const ToolPress&) {}
void gradient_drag(App&, const ToolDrag&) {}
void gradient_overlay(const App&, ImDrawList*, const ViewRect&) {}

void gradient_release(App& app, platform::Modifiers) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = d.canvas_input;
    if (!in.gradient_start) return;
    in.gradient_start.reset();
    in.gradient_end.reset();
    if (!in.live_stroke) {
        abandon_edit(d);  // pressed and released without a move
        return;
    }
    if (commit_live_stroke(d)) add_recent_colour(app.settings, app.settings.color);
}

void gradient_cancel(App& app) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = d.canvas_input;
    if (!in.gradient_start) return;
    in.gradient_start.reset();
    in.gradient_end.reset();
    if (in.live_stroke) {
        drop_live_stroke(d);
    } else {
        abandon_edit(d);
    }
}

}  // namespace ivelorn
