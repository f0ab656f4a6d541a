/*
 * Swaps a live brush stroke for a recognised shape once its hold timer is old enough. The frame
 * check tests the timer kept in the gesture, passes the stroke's samples to the recogniser and, on
 * a match, has the outline replayed into a fresh stroke that takes the live one's place. The shape
 * is then stored in the gesture, which makes later checks return early.
 */
#include "app/workspace/tools/quickshape_hold.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "engine/shape_outline.h"
#include "os/logging.h"

namespace ivelorn {

bool hold_reanchors(const std::optional<HoldTimer>& timer, Vec2 screen) {
    return !timer ||
           std::hypot(screen.x - timer->at.x, screen.y - timer->at.y) > HOLD_REANCHOR_POINTS;
}

float median_pressure(std::span<const StrokeSample> samples) {
    if (samples.empty()) return 1.0f;
    std::vector<float> p;
    p.reserve(samples.size());
    for (const StrokeSample& s : samples) p.push_back(s.pressure);
    std::sort(p.begin(), p.end());
    // Pressures 0.2, 0.9, 0.4 and 0.6 sort to 0.2, 0.4, 0.6, 0.9, and index 2 gives 0.6.
    return p[p.size() / 2];
}

void stroke_quick_shape(OpenDrawing& d, BrushGesture& g, const QuickShape& shape, float pressure) {
    Stroke fresh = stroke_restart(g.live_stroke);
    std::vector<StrokeSample> samples;
    for (const Vec2 p : shape_outline_points(shape)) samples.push_back({p.x, p.y, pressure});
    stroke_replay(fresh, samples);
    // Must run before the move below, which discards the old coverage and with it the list of
    // tiles to redraw.
    for (const auto& [key, tile] : g.live_stroke.coverage) d.tile_cache->dirty.insert(key);
    g.live_stroke = std::move(fresh);
    g.quick_shape = shape;
    g.quick_shape_pressure = pressure;
}

bool quickshape_hold_check(App& app, double now) {
    if (!app.drawing) return false;
    OpenDrawing& d = *app.drawing;
    if (!active_tool_facts(app).quickshape) return false;
    auto* g = std::get_if<BrushGesture>(&d.canvas_input->gesture);
    if (!app.settings.quickshape || !g || g->quick_shape) return false;
    if (g->hold_timer && now - g->hold_timer->time >= HOLD_SECONDS) {
        g->hold_timer.reset();
        if (const std::optional<QuickShape> shape = recognise_shape(g->live_stroke.samples)) {
            // The median is worked out before the call replaces the stroke, so it comes from the
            // drawn samples and not from the outline's.
            stroke_quick_shape(d, *g, *shape, median_pressure(g->live_stroke.samples));
            os::log_target("ivelorn::gui").debug("quickshape: {}", quick_shape_debug(*shape));
        }
    }
    return true;
}

}  // namespace ivelorn
