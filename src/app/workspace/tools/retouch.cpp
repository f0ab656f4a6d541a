#include "app/workspace/tools/retouch.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/pending_work.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "engine/retouch.h"

namespace ivelorn {
namespace {

// Holding still for this many seconds of frames gives one full-strength dab a frame; longer
// frames count no more than 0.1 s, so a stall does not land one huge dab.
constexpr double HOLD_RATE_PER_SECOND = 12.0;
constexpr double LONGEST_FRAME = 0.1;

// The tiles the stroke wrote since they were last taken, committed as one piece of the edit.
void commit_touched(OpenDrawing& d, RetouchStroke& s) {
    if (s.touched.empty()) return;
    const std::vector<TileKey> keys(s.touched.begin(), s.touched.end());
    s.touched.clear();
    commit_edit(d, keys);
}

}  // namespace

void retouch_press(App& app, const ToolPress& press) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    Document& doc = d.document;
    const Settings& set = app.settings;
    if (!begin_edit(app)) return;
    RetouchStroke s = retouch_stroke_new(set.retouch, set.retouch_size, set.retouch_strength,
                                         doc.width, doc.height);
    if (doc.selection) s.selection = *doc.selection;
    retouch_stroke_to(s, doc.layers[doc.active], press.at.x, press.at.y, press.pressure);
    in.gesture = RetouchGesture{std::move(s), press.pressure};
    take_press(in, press);
    in.retouch_time = press.time;
}

void retouch_drag(App& app, const ToolDrag& drag) {
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    auto* g = std::get_if<RetouchGesture>(&d.canvas_input->gesture);
    if (!g || doc.active >= doc.layers.size()) return;
    retouch_stroke_to(g->live_retouch, doc.layers[doc.active], drag.at.x, drag.at.y, drag.pressure);
    g->last_pressure = drag.pressure;
    commit_touched(d, g->live_retouch);
}

// The layer already holds the result; the snapshot taken at the press stays as the undo step.
void retouch_release(App& app, platform::Modifiers) {
    end_gesture<RetouchGesture>(app.drawing->canvas_input->gesture);
}

// The layer was written as the stroke went: the snapshot of the press is put back.
void retouch_cancel(App& app) {
    OpenDrawing& d = *app.drawing;
    if (!std::holds_alternative<RetouchGesture>(d.canvas_input->gesture)) return;
    d.canvas_input->gesture = std::monostate{};
    revert_edit(d);
}

// The brush outline is drawn by the canvas, as for the brush.
void retouch_overlay(const App&, ImDrawList*, const ViewRect&) {}

void retouch_frame(App& app, const ToolFrame& frame, CanvasRepaint& repaint) {
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    auto* g = std::get_if<RetouchGesture>(&d.canvas_input->gesture);
    if (!g) return;
    const double dt = frame.dt;
    RetouchStroke& s = g->live_retouch;
    if (s.last && s.mode != RetouchMode::Push && doc.active < doc.layers.size()) {
        const auto rate = static_cast<float>(
            std::min(std::clamp(dt, 0.0, LONGEST_FRAME) * HOLD_RATE_PER_SECOND, 1.0));
        retouch_dab(s, doc.layers[doc.active], *s.last, *s.last, g->last_pressure, rate);
    }
    commit_touched(d, s);
    repaint.now = true;
}

}  // namespace ivelorn
