/*
 * Builds a stroke in the canvas gesture from the pointer's press and moves, then either writes it
 * into the active layer or drops it. The press opens an edit, and commit_live_stroke and
 * drop_live_stroke are the two ways out: both empty the gesture and settle that edit. The gradient
 * tool ends its own stroke through the same two. paint_stroke_points does the whole run in one
 * call, with a local stroke in place of the gesture.
 */
#include "app/workspace/tools/brush.h"

#include <cmath>
#include <utility>

#include "app/app.h"
#include "app/pending_work.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/quickshape_hold.h"
#include "app/workspace/tools/tool_settings.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

// Used where a stroke ends unwritten: its tiles must be drawn again, or the screen would go on
// showing it.
void dirty_coverage(OpenDrawing& d, const Stroke& s) {
    for (const auto& [key, tile] : s.coverage) d.tile_cache->dirty.insert(key);
}

// A stroke with `brush` on the drawing's layer, erasing when the active tool erases, kept inside
// the selection and mirrored as the symmetry setting says.
Stroke active_tool_stroke(const App& app, const Brush& brush, const Layer& layer) {
    const Document& doc = app.drawing->document;
    Stroke s = stroke_new(brush, app.settings.color, active_tool_facts(app).erases,
                          layer.alpha_lock, doc.width, doc.height);
    if (doc.selection) s.selection = *doc.selection;
    s.symmetry = app.settings.symmetry;
    return s;
}

}  // namespace

void brush_press(App& app, const ToolPress& press) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    Document& doc = d.document;
    const Layer& layer = doc.layers[doc.active];
    // Asked before the press is taken and the gesture replaced, so a refusal returns with neither
    // done.
    if (!begin_edit(app)) return;
    take_press(in, press);
    in.press_time = press.time;
    BrushGesture& g = in.gesture.emplace<BrushGesture>();
    g.live_stroke = active_tool_stroke(app, active_brush(app), layer);
    // The hold is anchored in screen coordinates, while the stroke's samples are in canvas ones.
    g.hold_timer = HoldTimer{press.screen, press.time};
    if (press.mods.shift && in.last_stroke_end) {
        stroke_quick_shape(d, g, QuickShape{QuickShape::Line{*in.last_stroke_end, press.at}},
                           press.pressure);
    } else {
        stroke_add_point(g.live_stroke, press.at.x, press.at.y, press.pressure);
    }
}

void brush_drag(App& app, const ToolDrag& drag) {
    OpenDrawing& d = *app.drawing;
    auto* g = std::get_if<BrushGesture>(&d.canvas_input->gesture);
    if (!g) return;
    if (hold_reanchors(g->hold_timer, drag.screen))
        g->hold_timer = HoldTimer{drag.screen, drag.time};
    // Once there is a shape, moves add no samples. A line from (10, 10) dragged to (50, 10) and
    // then (50, 40) ends as the straight line (10, 10) to (50, 40), with no corner.
    if (g->quick_shape) {
        // A line's end follows the pointer; other shapes stay as recognised.
        if (const auto* line = std::get_if<QuickShape::Line>(&g->quick_shape->shape)) {
            stroke_quick_shape(d, *g, QuickShape{QuickShape::Line{line->start, drag.at}},
                               g->quick_shape_pressure);
        }
    } else {
        stroke_add_point(g->live_stroke, drag.at.x, drag.at.y, drag.pressure);
    }
}

void brush_release(App& app, platform::Modifiers) {
    CanvasInput& in = *app.drawing->canvas_input;
    const std::optional<Stroke> s = commit_live_stroke(*app.drawing);
    // A stroke that painted nothing leaves the earlier stroke's end in place for the next Shift
    // press.
    if (!s) return;
    // Cleared first, so that a written stroke without samples does not leave an older stroke's end
    // behind.
    in.last_stroke_end.reset();
    if (!s->samples.empty()) in.last_stroke_end = Vec2{s->samples.back().x, s->samples.back().y};
    // An eraser stroke takes no colour.
    if (!active_tool_facts(app).erases) add_recent_colour(app.settings, app.settings.color);
}

void brush_cancel(App& app) {
    drop_live_stroke(*app.drawing);
}

void brush_frame(App& app, const ToolFrame& frame, CanvasRepaint& repaint) {
    // A pointer held still may send no input, so the next frame has to be asked for while the
    // check wants one.
    if (quickshape_hold_check(app, frame.time)) repaint.within(HOLD_FRAME_SECONDS);
}

// The symmetry guides, which brush and eraser strokes follow, are drawn with the canvas.
void brush_overlay(const App&, ImDrawList*, const ViewRect&) {}

std::optional<Stroke> commit_live_stroke(OpenDrawing& d) {
    CanvasInput& in = *d.canvas_input;
    Stroke* live = live_stroke(in.gesture);
    if (!live) return std::nullopt;
    // `live` points into the gesture, so the stroke is moved out before the gesture is emptied;
    // after that the pointer must not be used.
    Stroke s = std::move(*live);
    in.gesture = std::monostate{};
    // Finishing comes before the coverage test, so that whatever it adds still counts as painted.
    stroke_finish(s);
    Document& doc = d.document;
    if (s.coverage.empty() || doc.active >= doc.layers.size()) {
        // Nothing was painted (and the layer was never written).
        dirty_coverage(d, s);
        abandon_edit(d);
        return std::nullopt;
    }
    commit_edit(d, commit_stroke(s, doc.layers[doc.active]));
    return s;
}

void drop_live_stroke(OpenDrawing& d) {
    CanvasInput& in = *d.canvas_input;
    const Stroke* live = live_stroke(in.gesture);
    if (!live) return;
    // Must come before the gesture is emptied, which destroys the stroke that `live` points to.
    dirty_coverage(d, *live);
    in.gesture = std::monostate{};
    abandon_edit(d);
}

void paint_stroke_points(App& app, std::span<const StrokeSample> samples) {
    const Brush brush = active_brush(app);
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    if (doc.active >= doc.layers.size()) return;
    // Earlier pending work is settled before this edit begins, and the layer is looked up after
    // both, so no reference to it is held across them.
    commit_pending_work(app);
    begin_edit(d);
    Layer& layer = doc.layers[doc.active];
    Stroke s = active_tool_stroke(app, brush, layer);
    for (const StrokeSample& sample : samples)
        stroke_add_point(s, sample.x, sample.y, sample.pressure);
    stroke_finish(s);
    commit_edit(d, commit_stroke(s, layer));
}

}  // namespace ivelorn
