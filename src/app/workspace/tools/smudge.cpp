#include "app/workspace/tools/smudge.h"

#include <utility>
#include <vector>

#include "app/app.h"
#include "app/pending_work.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/tool_settings.h"
#include "engine/smudge.h"

namespace ivelorn {
namespace {

// The tiles the stroke wrote since the last move, committed as one piece of the edit.
void commit_touched(OpenDrawing& d, SmudgeStroke& s) {
    if (s.touched.empty()) return;
    const std::vector<TileKey> keys(s.touched.begin(), s.touched.end());
    s.touched.clear();
    commit_edit(d, keys);
}

}  // namespace

void smudge_press(App& app, const ToolPress& press) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    Document& doc = d.document;
    if (!begin_edit(app)) return;
    take_press(in, press);
    in.press_time = press.time;
    SmudgeStroke s =
        smudge_stroke_new(active_brush(app), app.settings.smudge_strength, doc.width, doc.height);
    if (doc.selection) s.selection = *doc.selection;
    smudge_stroke_to(s, doc.layers[doc.active], press.at.x, press.at.y, press.pressure);
    in.gesture = SmudgeGesture{std::move(s)};
}

void smudge_drag(App& app, const ToolDrag& drag) {
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    auto* g = std::get_if<SmudgeGesture>(&d.canvas_input->gesture);
    if (!g || doc.active >= doc.layers.size()) return;
    smudge_stroke_to(g->live_smudge, doc.layers[doc.active], drag.at.x, drag.at.y, drag.pressure);
    commit_touched(d, g->live_smudge);
}

// The layer already holds the result; the snapshot taken at the press stays as the undo step.
void smudge_release(App& app, platform::Modifiers) {
    end_gesture<SmudgeGesture>(app.drawing->canvas_input->gesture);
}

// The layer was written as the stroke went: the snapshot of the press is put back.
void smudge_cancel(App& app) {
    OpenDrawing& d = *app.drawing;
    if (!std::holds_alternative<SmudgeGesture>(d.canvas_input->gesture)) return;
    d.canvas_input->gesture = std::monostate{};
    revert_edit(d);
}

// The brush outline is drawn by the canvas, as for the brush.
void smudge_overlay(const App&, ImDrawList*, const ViewRect&) {}

}  // namespace ivelorn
