/*
 * Hands canvas presses, drags and releases to the tool that is active at the time of each call,
 * and does nothing when no drawing is open. Screen positions are mapped through the drawing's
 * view, which a press creates if it is still pending, while a drag without a view is ignored. The
 * press owner is only ever cleared here, on release and on cancel; taking it is left to the tool's
 * press.
 */
#include "app/workspace/tool_input.h"

#include <string>

#include "app/app.h"
#include "app/workspace/tools/eyedropper.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/tools/tool_facts.h"
#include "os/logging.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

// Step 2 of a press: true when the active layer can't be painted (with the toast saying why).
bool layer_refused(App& app, double time) {
    // Needs an open drawing. An active index past the last layer refuses without a toast, and a
    // layer both hidden and locked reports only that it is hidden.
    const Document& doc = app.drawing->document;
    if (doc.active >= doc.layers.size()) return true;
    const Layer& layer = doc.layers[doc.active];
    if (!layer.visible) {
        set_status_message(app, std::string(tr(HIDDEN_LAYER_MESSAGE)), time);
        return true;
    }
    if (layer.locked) {
        set_status_message(app, std::string(tr(LOCKED_LAYER_MESSAGE)), time);
        return true;
    }
    return false;
}

}  // namespace

// The result refers to the view stored in the drawing, so sanitizing corrects it in place, and the
// reference must not outlive that view.
View& resolve_view(OpenDrawing& d, const ViewRect& rect) {
    if (!d.view) d.view = fit_view(std::nullopt, d.document.width, d.document.height, rect);
    sanitize_view(*d.view);
    return *d.view;
}

void canvas_press(App& app, bool is_touch, uint64_t touch_id, Vec2 screen, float pressure,
                  const ViewRect& rect, double time, platform::Modifiers mods) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    const ToolFacts& facts = tool_facts(app.tool);
    const Vec2 at = screen_to_canvas(resolve_view(d, rect), rect, screen);
    const ToolPress press{.is_touch = is_touch,
                          .touch_id = touch_id,
                          .screen = screen,
                          .at = at,
                          .pressure = pressure,
                          .time = time,
                          .mods = mods};
    os::log_target("ivelorn::gui").debug("canvas press at {:.1f},{:.1f}", screen.x, screen.y);
    // Tested before the layer check, so a colour can be picked while the active layer is hidden or
    // locked.
    if (mods.alt && facts.alt_picks_colour) {
        eyedropper_press(app, press);
        return;
    }
    if (facts.checks_layer && layer_refused(app, time)) return;
    tool_behaviour(app.tool).press(app, press);
}

void canvas_drag(App& app, Vec2 screen, float pressure, const ViewRect& rect, double time) {
    if (!app.drawing || !app.drawing->view) return;
    OpenDrawing& d = *app.drawing;
    const Vec2 at = screen_to_canvas(resolve_view(d, rect), rect, screen);
    tool_behaviour(app.tool).drag(app, {screen, at, pressure, time});
}

void canvas_release(App& app, platform::Modifiers mods) {
    if (!app.drawing) return;
    // The owner is cleared before the tool's release runs, so the tool can't learn from it which
    // pointer held the press.
    app.drawing->canvas_input.owner = PressOwner::none();
    tool_behaviour(app.tool).release(app, mods);
    os::log_target("ivelorn::gui").debug("canvas release");
}

void cancel_gesture(App& app) {
    if (!app.drawing) return;
    // Here the tool goes first, the reverse of canvas_release, so the owner is still set while it
    // cancels.
    tool_behaviour(app.tool).cancel(app);
    app.drawing->canvas_input.owner = PressOwner::none();
}

}  // namespace ivelorn
