/*
 * Routes canvas presses, drags, releases and cancels to the current tool through a table of
 * functions indexed by Tool. A press is converted from screen to canvas coordinates, may be
 * diverted to the eyedropper by Alt, and may be refused because of the active layer before the
 * tool sees it. Drag, release and cancel look the tool up again on each call, so they reach the
 * tool selected at that moment. Release and cancel also clear the press owner that take_press
 * sets.
 */
#include "app/workspace/tools/tool_behaviour.h"

#include <iterator>
#include <string>

#include "app/app.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/brush.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/eyedropper.h"
#include "app/workspace/tools/fill.h"
#include "app/workspace/tools/retouch.h"
#include "app/workspace/tools/select.h"
#include "app/workspace/tools/smudge.h"
#include "app/workspace/tools/tool_facts.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"
#include "os/logging.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

// Step 2 of a press: true when the active layer can't be painted (with the toast saying why).
bool layer_refused(App& app, double time) {
    const Document& doc = app.drawing->document;
    // An active index past the last layer is refused as well, but without a message; the check
    // also guards the lookup below.
    if (doc.active >= doc.layers.size()) return true;
    const Layer& layer = doc.layers[doc.active];
    // Hidden is tested first, so a layer both hidden and locked shows only the hidden message.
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

// Focus lost mid-press: what is down is finished as its release would finish it.
void finish_press(App& app) {
    // The empty modifiers make this a release with no key held, so a Shift still down does not
    // square a selection, for example.
    canvas_release(app, {});
}

// Focus lost mid-press for a stroke that wrote into the layer as it went: it is taken back.
void drop_press(App& app) {
    // For Smudge and Retouch the cancel handler reverts the edit begun at the press, which removes
    // the pieces already committed.
    cancel_gesture(app);
}

// Indexed by Tool.
constexpr ToolBehaviour BEHAVIOURS[] = {
    /* Brush */
    {brush_press, brush_drag, brush_release, brush_cancel, brush_frame, finish_press,
     brush_overlay},
    /* Eraser */
    {brush_press, brush_drag, brush_release, brush_cancel, brush_frame, finish_press,
     brush_overlay},
    /* Fill */
    {fill_press, fill_drag, fill_release, fill_cancel, fill_frame, finish_press, fill_overlay},
    /* Picker */
    {eyedropper_press, eyedropper_drag, eyedropper_release, eyedropper_cancel, no_frame,
     finish_press, eyedropper_overlay},
    /* Smudge */
    {smudge_press, smudge_drag, smudge_release, smudge_cancel, no_frame, drop_press,
     smudge_overlay},
    /* Transform */
    {transform_press, transform_drag, transform_release, transform_cancel, no_frame, finish_press,
     transform_overlay},
    /* Select */
    {select_press, select_drag, select_release, select_cancel, no_frame, finish_press,
     select_overlay},
    /* Retouch */
    {retouch_press, retouch_drag, retouch_release, retouch_cancel, retouch_frame, drop_press,
     retouch_overlay},
};
// Only the number of rows is checked, so their order must be kept equal to the enum's by hand. A
// tool added after Retouch has to be named here in its place.
static_assert(std::size(BEHAVIOURS) == size_t(Tool::Retouch) + 1, "one row per tool");

}  // namespace

const ToolBehaviour& tool_behaviour(Tool tool) {
    const auto i = size_t(tool);
    // A value outside the table falls back to row 0, the brush, instead of reading past the end.
    return BEHAVIOURS[i < std::size(BEHAVIOURS) ? i : 0];
}

void canvas_press(App& app, bool is_touch, uint64_t touch_id, Vec2 screen, float pressure,
                  const ViewRect& rect, double time, platform::Modifiers mods) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    const ToolFacts& facts = active_tool_facts(app);
    const Vec2 at = screen_to_canvas(resolve_view(d, rect), rect, screen);
    const ToolPress press{.is_touch = is_touch,
                          .touch_id = touch_id,
                          .screen = screen,
                          .at = at,
                          .pressure = pressure,
                          .time = time,
                          .mods = mods};
    os::log_target("ivelorn::gui").debug("canvas press at {:.1f},{:.1f}", screen.x, screen.y);
    // This comes before the layer check, so Alt can pick a colour while the active layer is hidden
    // or locked.
    if (mods.alt && facts.alt_picks_colour) {
        eyedropper_press(app, press);
        return;
    }
    // A refused press ends here: the tool's handler does not run, so it neither takes the press
    // nor begins an edit.
    if (facts.checks_layer && layer_refused(app, time)) return;
    tool_behaviour(workspace(app).tool).press(app, press);
}

void canvas_drag(App& app, Vec2 screen, float pressure, const ViewRect& rect, double time) {
    if (!app.drawing || !app.drawing->view) return;
    OpenDrawing& d = *app.drawing;
    const Vec2 at = screen_to_canvas(resolve_view(d, rect), rect, screen);
    tool_behaviour(workspace(app).tool).drag(app, {screen, at, pressure, time});
}

void canvas_release(App& app, platform::Modifiers mods) {
    if (!app.drawing) return;
    // The owner is cleared before the handler runs, so a tool's release already sees the canvas
    // without one.
    app.drawing->canvas_input->owner = PressOwner::none();
    tool_behaviour(workspace(app).tool).release(app, mods);
    os::log_target("ivelorn::gui").debug("canvas release");
}

void cancel_gesture(App& app) {
    if (!app.drawing) return;
    tool_behaviour(workspace(app).tool).cancel(app);
    // Unlike in canvas_release, the owner is cleared last, so it is still set when the cancel
    // handler is entered.
    app.drawing->canvas_input->owner = PressOwner::none();
}

void take_press(CanvasInput& in, const ToolPress& press) {
    // A touch owner carries its id, which tells one finger from another; the mouse needs none.
    in.owner = press.is_touch ? PressOwner::touch(press.touch_id) : PressOwner::mouse();
}

// Fills the frame slot of tools with no work per frame, so that the slot always holds a callable
// function.
void no_frame(App&, const ToolFrame&, CanvasRepaint&) {}

}  // namespace ivelorn
