// The fill tool, by its mode:
//   Bucket: the press fills the area around the pressed pixel at once; the edit is given back
//     when nothing was painted. The press is not taken.
//   LassoFill: the press takes the pointer and starts `points`; each move adds the pointer once
//     it is 1.5 screen points from the last point; the release fills the polygon of three or more
//     points, beginning the edit only then and giving it back when no pixel was written.
//   any other mode: the gradient (gradient.h).
#include "app/workspace/tools/fill.h"

#include <cmath>

#include "app/app.h"
#include "app/pending_work.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/gradient.h"
#include "app/workspace/tools/select.h"
#include "engine/fill.h"
#include "engine/fill_blend.h"
#include "engine/lasso.h"
#include "engine/numeric.h"

namespace ivelorn {
namespace {

// Screen points between two collected lasso points.
constexpr float LASSO_STEP_POINTS = 1.5f;

void bucket_press(App& app, const ToolPress& press) {
    OpenDrawing& d = *app.drawing;
    const Settings& s = app.settings;
    if (!begin_edit(app)) return;
    const std::vector<TileKey> keys =
        fill_region(d.document, sat_cast<int32_t>(std::floor(press.at.x)),
                    sat_cast<int32_t>(std::floor(press.at.y)), packed_rgb(s.color),
                    s.fill_tolerance, s.fill_all_layers, s.fill_gap);
    if (keys.empty()) {
        abandon_edit(d);
        return;
    }
    commit_edit(d, keys);
    add_recent_colour(app.settings, s.color);
}

}  // namespace

void fill_press(App& app, const ToolPress& press) {
    switch (app.settings.fill_mode) {
        case FillMode::Bucket:
            bucket_press(app, press);
            break;
        case FillMode::LassoFill:
            take_press(*app.drawing->canvas_input, press);
            app.drawing->canvas_input->gesture = LassoFillGesture{{press.at}};
            break;
        default:
            gradient_press(app, press);
            break;
    }
}

void fill_drag(App& app, const ToolDrag& drag) {
    OpenDrawing& d = *app.drawing;
    if (auto* lasso = std::get_if<LassoFillGesture>(&d.canvas_input->gesture)) {
        const Vec2 last = lasso->points.back();
        const float zoom = d.view ? d.view->zoom : 1.0f;
        if (zoom * std::hypot(drag.at.x - last.x, drag.at.y - last.y) >= LASSO_STEP_POINTS) {
            lasso->points.push_back(drag.at);
        }
        return;
    }
    gradient_drag(app, drag);
}

void fill_release(App& app, platform::Modifiers mods) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    auto* lasso = std::get_if<LassoFillGesture>(&in.gesture);
    if (!lasso) {
        gradient_release(app, mods);
        return;
    }
    const std::vector<Vec2> points = std::move(lasso->points);
    in.gesture = std::monostate{};
    if (points.size() < 3) return;
    if (!begin_edit(app)) return;
    const std::vector<TileKey> keys =
        lasso_fill(d.document, points, packed_rgb(app.settings.color));
    if (keys.empty()) {
        abandon_edit(d);
        return;
    }
    commit_edit(d, keys);
    add_recent_colour(app.settings, app.settings.color);
}

void fill_cancel(App& app) {
    end_gesture<LassoFillGesture>(app.drawing->canvas_input->gesture);
    gradient_cancel(app);
}

void fill_frame(App& app, const ToolFrame&, CanvasRepaint&) {
    gradient_frame(app);
}

void fill_overlay(const App& app, ImDrawList* list, const ViewRect& rect) {
    const OpenDrawing& d = *app.drawing;
    const CanvasInput& in = *d.canvas_input;
    const auto* lasso = std::get_if<LassoFillGesture>(&in.gesture);
    if (lasso && d.view) {
        std::optional<Vec2> pointer;
        if (in.last_pointer) pointer = screen_to_canvas(*d.view, rect, *in.last_pointer);
        draw_drag_preview(app, list, rect,
                          drag_preview_polygon(lasso->points, SelectShape::Lasso, false,
                                               pointer ? &*pointer : nullptr));
    }
    gradient_overlay(app, list, rect);
}

}  // namespace ivelorn
