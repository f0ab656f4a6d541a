#include "app/workspace/tool_input.h"

#include <cmath>
#include <string>

#include "app/app.h"
#include "app/layer_actions.h"
#include "engine/stroke_apply.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

constexpr float HOLD_REANCHOR_POINTS = 4.0f;

Vec2 canvas_point(OpenDrawing& d, const ViewRect& rect, Vec2 screen) {
    return screen_to_canvas(resolve_view(d, rect), rect, screen);
}

void take_press(CanvasInput& in, bool is_touch, uint64_t touch_id) {
    in.owner = is_touch ? PressOwner::touch(touch_id) : PressOwner::mouse();
}

void give_snapshot_back(OpenDrawing& d) {
    if (!d.undo_stack.empty()) d.undo_stack.pop_back();
}

void dirty_coverage(OpenDrawing& d, const Stroke& s) {
    for (const auto& [key, tile] : s.coverage) d.tile_cache.dirty.insert(key);
}

// The tools that have no canvas behaviour yet: each keeps its step so the press, drag and
// release read the same for every tool.
void eyedropper_press(CanvasInput& in, bool is_touch) {
    in.eyedropper_drag = !is_touch;
}
void selection_press(App&, Vec2, platform::Modifiers) {}
void selection_drag(App&, Vec2) {}
void selection_release(App&, platform::Modifiers) {}
void fill_press(App&, Vec2) {}
void smudge_press(App&, Vec2, float) {}
void retouch_press(App&, Vec2, float) {}

void brush_press(App& app, bool is_touch, uint64_t touch_id, Vec2 screen, Vec2 p, float pressure,
                 double time, platform::Modifiers mods) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = d.canvas_input;
    Document& doc = d.document;
    const Layer& layer = doc.layers[doc.active];
    push_undo(d);
    take_press(in, is_touch, touch_id);
    in.press_time = time;
    Stroke s = stroke_new(active_brush(app), app.settings.color, app.tool == Tool::Eraser,
                          layer.alpha_lock, doc.width, doc.height);
    if (doc.selection) s.selection = *doc.selection;
    s.symmetry = app.settings.symmetry;
    in.hold_timer = HoldTimer{screen, time};
    in.quick_line.reset();
    if (mods.shift && in.last_stroke_end) {
        in.live_stroke = std::move(s);
        stroke_straight_line(d, *in.last_stroke_end, p, pressure);
    } else {
        stroke_add_point(s, p.x, p.y, pressure);
        in.live_stroke = std::move(s);
    }
    in.last_pressure = pressure;
}

}  // namespace

View& resolve_view(OpenDrawing& d, const ViewRect& rect) {
    if (!d.view) d.view = fit_view(std::nullopt, d.document.width, d.document.height, rect);
    sanitize_view(*d.view);
    return *d.view;
}

void canvas_press(App& app, bool is_touch, uint64_t touch_id, Vec2 screen, float pressure,
                  const ViewRect& rect, double time, platform::Modifiers mods) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = d.canvas_input;
    if ((mods.alt && app.tool != Tool::Select) || app.tool == Tool::Picker) {
        eyedropper_press(in, is_touch);
        return;
    }
    const Vec2 p = canvas_point(d, rect, screen);
    if (app.tool == Tool::Select) {
        take_press(in, is_touch, touch_id);
        selection_press(app, p, mods);
        return;
    }
    const Document& doc = d.document;
    if (doc.active >= doc.layers.size()) return;
    const Layer& layer = doc.layers[doc.active];
    if (!layer.visible) {
        set_status_message(app, std::string(tr(HIDDEN_LAYER_MESSAGE)), time);
        return;
    }
    if (layer.locked) {
        set_status_message(app, std::string(tr(LOCKED_LAYER_MESSAGE)), time);
        return;
    }
    switch (app.tool) {
        case Tool::Fill:
            fill_press(app, p);
            break;
        case Tool::Retouch:
            retouch_press(app, p, pressure);
            break;
        case Tool::Smudge:
            smudge_press(app, p, pressure);
            break;
        case Tool::Brush:
        case Tool::Eraser:
            brush_press(app, is_touch, touch_id, screen, p, pressure, time, mods);
            break;
        default:
            break;  // the transform tool works through its handles
    }
}

void canvas_drag(App& app, Vec2 screen, float pressure, const ViewRect& rect, double time) {
    if (!app.drawing || !app.drawing->view) return;
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = d.canvas_input;
    const Vec2 p = canvas_point(d, rect, screen);
    if (app.tool == Tool::Select) {
        selection_drag(app, p);
        return;
    }
    if (!in.live_stroke) return;  // gradient, smudge and Blur & liquify drags come with them
    if (!in.hold_timer || std::hypot(screen.x - in.hold_timer->at.x,
                                     screen.y - in.hold_timer->at.y) > HOLD_REANCHOR_POINTS) {
        in.hold_timer = HoldTimer{screen, time};
    }
    if (in.quick_line) {
        stroke_straight_line(d, in.quick_line->start, p, in.quick_shape_pressure);
    } else {
        stroke_add_point(*in.live_stroke, p.x, p.y, pressure);
    }
    in.last_pressure = pressure;
}

void canvas_release(App& app, platform::Modifiers mods) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = d.canvas_input;
    if (app.tool == Tool::Select) {
        in.owner = PressOwner::none();
        selection_release(app, mods);
        return;
    }
    in.owner = PressOwner::none();
    in.hold_timer.reset();
    in.quick_line.reset();
    const bool gradient = in.gradient_start.has_value();
    in.gradient_start.reset();
    in.gradient_end.reset();
    if (!in.live_stroke) {
        if (gradient) give_snapshot_back(d);
        return;
    }
    Stroke s = std::move(*in.live_stroke);
    in.live_stroke.reset();
    stroke_finish(s);
    Document& doc = d.document;
    if (s.coverage.empty() || doc.active >= doc.layers.size()) {
        // Nothing was painted (and the layer was never written).
        dirty_coverage(d, s);
        give_snapshot_back(d);
        return;
    }
    if (!gradient) {
        in.last_stroke_end.reset();
        if (!s.samples.empty()) in.last_stroke_end = Vec2{s.samples.back().x, s.samples.back().y};
    }
    const auto keys = commit_stroke(s, doc.layers[doc.active]);
    d.tile_cache.dirty.insert(keys.begin(), keys.end());
    d.revision += 1;
    d.modified = true;
    if (app.tool == Tool::Brush || app.tool == Tool::Fill) {
        add_recent_colour(app.settings, app.settings.color);
    }
}

void cancel_young_press(OpenDrawing& d) {
    CanvasInput& in = d.canvas_input;
    if (in.live_stroke) {
        dirty_coverage(d, *in.live_stroke);
        give_snapshot_back(d);
        in.live_stroke.reset();
    }
    in.gradient_start.reset();
    in.gradient_end.reset();
    in.points.clear();
    in.owner = PressOwner::none();
}

void stroke_straight_line(OpenDrawing& d, Vec2 start, Vec2 end, float pressure) {
    CanvasInput& in = d.canvas_input;
    if (!in.live_stroke) return;
    Stroke fresh = stroke_restart(*in.live_stroke);
    const StrokeSample samples[2] = {{start.x, start.y, pressure}, {end.x, end.y, pressure}};
    stroke_replay(fresh, samples);
    dirty_coverage(d, *in.live_stroke);
    in.live_stroke = std::move(fresh);
    in.quick_line = StraightLine{start, end};
    in.quick_shape_pressure = pressure;
}

}  // namespace ivelorn
