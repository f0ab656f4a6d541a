/*
 * Turns a press, drag and release into a selection mask that is merged into the document. The
 * press stores its point and combine mode in a SelectGesture, drags change the points, and the
 * release turns them into a polygon and rasterises it. The magic wand starts no gesture: it fills
 * its mask at the press. The overlay gets its outline from the same shape function as the release,
 * so the preview follows the same geometry.
 */
#include "app/workspace/tools/select.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/app.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/workspace.h"
#include "engine/fill.h"
#include "engine/lasso.h"
#include "engine/numeric.h"

namespace ivelorn {
namespace {

// Screen points between two collected lasso points.
constexpr float LASSO_STEP_POINTS = 1.5f;
// The ellipse's polygon: 0.8 points per pixel of rx + ry, within these counts.
constexpr float ELLIPSE_POINTS_PER_PIXEL = 0.8f;
constexpr int ELLIPSE_MIN_POINTS = 24;
constexpr int ELLIPSE_MAX_POINTS = 720;

// The result is never 0, so a purely horizontal drag still squares into a box with height instead
// of a flat line.
float sign_of(float v) {
    return v < 0.0f ? -1.0f : 1.0f;  // a zero component counts as positive
}

std::vector<Vec2> ellipse_points(Vec2 a, Vec2 b) {
    const Vec2 c{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
    const float rx = std::abs(b.x - a.x) / 2.0f;
    const float ry = std::abs(b.y - a.y) / 2.0f;
    // A 200 by 100 pixel ellipse has rx 100 and ry 50, so 150 * 0.8 gives 120 points. Up to rx +
    // ry = 30 the count stays at 24, and from 900 on it stays at 720.
    const int n = sat_cast<int>(std::clamp((rx + ry) * ELLIPSE_POINTS_PER_PIXEL,
                                           float(ELLIPSE_MIN_POINTS), float(ELLIPSE_MAX_POINTS)));
    std::vector<Vec2> out;
    out.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        // k stops short of n, so the angle never completes the turn and the first point is not
        // repeated at the end.
        const float t = float(k) / float(n) * TWO_PI_F;
        out.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
    }
    return out;
}

// The edit of a selection: one undo step, one revision.
template <class F>
void edit_selection(OpenDrawing& d, F&& change) {
    // The edit begins before the change runs, so the undo step can keep the selection as it was.
    begin_edit(d);
    change(d.document);
    count_selection_change(d);
}

}  // namespace

SelectCombine press_combine(platform::Modifiers mods, SelectCombine chosen) {
    if (mods.shift) return SelectCombine::Add;
    if (mods.alt) return SelectCombine::Subtract;
    return chosen;
}

std::vector<Vec2> selection_shape_points(SelectShape shape, std::span<const Vec2> points,
                                         bool square) {
    // Guards the front() and back() calls below, which need at least one point.
    if (points.empty()) return {};
    if (shape == SelectShape::Lasso || shape == SelectShape::MagicWand) {
        return {points.begin(), points.end()};
    }
    const Vec2 a = points.front();
    Vec2 b = points.back();
    // The longer side wins: a drag from (10, 10) to (40, -10) has d = (30, -20) and m = 30, so b
    // becomes (40, -20), still up and to the right.
    if (square) {
        const Vec2 d{b.x - a.x, b.y - a.y};
        const float m = std::max(std::abs(d.x), std::abs(d.y));
        b = {a.x + m * sign_of(d.x), a.y + m * sign_of(d.y)};
    }
    if (shape == SelectShape::Ellipse) return ellipse_points(a, b);
    // The drag may run in any direction, so the corners are sorted before the box is listed in
    // order around its edge.
    const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

void selection_press(App& app, Vec2 at, platform::Modifiers mods) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    // The mode is fixed here and kept in the gesture, so modifier keys changed during the drag do
    // not alter how the shape is merged.
    const SelectCombine combine = press_combine(mods, workspace(app).select_combine);
    if (app.settings.select_shape != SelectShape::MagicWand) {
        d.canvas_input->gesture = SelectGesture{{at}, combine};
        return;
    }
    // Floor, not truncation: a press at -0.5 becomes -1 and is rejected below, where truncation
    // would give pixel 0.
    const int32_t x = sat_cast<int32_t>(std::floor(at.x));
    const int32_t y = sat_cast<int32_t>(std::floor(at.y));
    const Document& doc = d.document;
    if (x < 0 || y < 0 || int64_t(x) >= int64_t(doc.width) || int64_t(y) >= int64_t(doc.height)) {
        return;
    }
    edit_selection(d, [&](Document& document) {
        std::vector<uint8_t> mask =
            fill_mask(document, x, y, app.settings.wand_tolerance, app.settings.fill_all_layers, 0);
        // Any nonzero coverage becomes 255, so the wand's mask has no partly selected pixels.
        for (uint8_t& m : mask) m = m != 0 ? 255 : 0;
        combine_selection(document, std::move(mask), combine);
    });
}

void selection_drag_to(App& app, Vec2 at, float zoom) {
    if (!app.drawing) return;
    auto* drag = std::get_if<SelectGesture>(&app.drawing->canvas_input->gesture);
    if (!drag) return;
    std::vector<Vec2>& points = drag->points;
    if (app.settings.select_shape == SelectShape::Lasso) {
        // The distance is measured from the last kept point, so small skipped moves add up until
        // one is kept. At zoom 2 the step is 0.75 canvas pixels.
        const Vec2 last = points.back();
        if (zoom * std::hypot(at.x - last.x, at.y - last.y) >= LASSO_STEP_POINTS) {
            points.push_back(at);
        }
        return;
    }
    points = {points.front(), at};
}

void selection_release(App& app, platform::Modifiers mods) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    auto* drag = std::get_if<SelectGesture>(&d.canvas_input->gesture);
    if (!drag) return;
    // Points and mode are taken out first, because resetting the gesture destroys the object that
    // `drag` points to.
    const std::vector<Vec2> points = std::move(drag->points);
    const SelectCombine combine = drag->drag_combine;
    d.canvas_input->gesture = std::monostate{};
    // Shift at the press already means Add, so it squares the shape only in New mode, when it is
    // held at the release but was not at the press.
    const bool square = combine == SelectCombine::New && mods.shift;
    const std::vector<Vec2> polygon =
        selection_shape_points(app.settings.select_shape, points, square);
    // The press put one point in the gesture, so the polygon is not empty here. The click test
    // uses its bounding box: 4 pixels wide and 0.2 high covers 0.8 and counts as a click.
    float x0 = polygon.front().x, x1 = x0, y0 = polygon.front().y, y1 = y0;
    for (const Vec2 p : polygon) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // Less than one square pixel is a click (a NaN area counts as one too).
    if (points.size() == 1 || !((y1 - y0) * (x1 - x0) >= 1.0f)) {
        // With no selection to drop, no edit is begun and no empty undo step is left.
        if (combine == SelectCombine::New && d.document.selection) {
            edit_selection(d, [](Document& doc) { doc.selection.reset(); });
        }
        return;
    }
    edit_selection(d, [&](Document& doc) {
        combine_selection(doc, rasterise_lasso(doc.width, doc.height, polygon), combine);
    });
}

std::vector<Vec2> drag_preview_polygon(std::span<const Vec2> points, SelectShape shape, bool square,
                                       const Vec2* pointer) {
    std::vector<Vec2> polygon(points.begin(), points.end());
    // The last kept lasso point can trail the pointer by nearly one step; the box shapes already
    // end at the latest drag point.
    if (shape == SelectShape::Lasso && pointer) polygon.push_back(*pointer);
    if (polygon.size() < 2) return {};
    return selection_shape_points(shape, polygon, square);
}

void draw_drag_preview(const App& app, ImDrawList* list, const ViewRect& rect,
                       std::span<const Vec2> polygon) {
    if (polygon.size() < 2 || !app.drawing || !app.drawing->view) return;
    const View& view = *app.drawing->view;
    std::vector<ImVec2> screen;
    screen.reserve(polygon.size());
    for (const Vec2 p : polygon) {
        const Vec2 s = canvas_to_screen(view, rect, p);
        screen.push_back({s.x, s.y});
    }
    const int n = int(screen.size());
    list->AddPolyline(screen.data(), n, IM_COL32(0, 0, 0, 120), ImDrawFlags_Closed, 2.5f);
    list->AddPolyline(screen.data(), n, straight_u32(app.theme_colors->accent), ImDrawFlags_Closed,
                      1.2f);
}

void select_press(App& app, const ToolPress& press) {
    // The owner is set for a wand click too, although that starts no gesture; canvas_release
    // clears it.
    take_press(*app.drawing->canvas_input, press);
    selection_press(app, press.at, press.mods);
}

void select_drag(App& app, const ToolDrag& drag) {
    const OpenDrawing& d = *app.drawing;
    selection_drag_to(app, drag.at, d.view ? d.view->zoom : 1.0f);
}

void select_release(App& app, platform::Modifiers mods) {
    selection_release(app, mods);
}

void select_cancel(App& app) {
    // Nothing has to be reverted: until the release, a dragged shape exists only in the gesture.
    end_gesture<SelectGesture>(app.drawing->canvas_input->gesture);
}

void select_overlay(const App& app, ImDrawList* list, const ViewRect& rect) {
    const OpenDrawing& d = *app.drawing;
    const CanvasInput& in = *d.canvas_input;
    const auto* drag = std::get_if<SelectGesture>(&in.gesture);
    if (!drag || !d.view) return;
    std::optional<Vec2> pointer;
    if (in.last_pointer) pointer = screen_to_canvas(*d.view, rect, *in.last_pointer);
    // Shift is read live because the gesture does not store it; the condition matches the one in
    // selection_release, so the preview squares when the release would.
    const bool square = ImGui::GetIO().KeyShift && drag->drag_combine == SelectCombine::New;
    draw_drag_preview(app, list, rect,
                      drag_preview_polygon(drag->points, app.settings.select_shape, square,
                                           pointer ? &*pointer : nullptr));
}

}  // namespace ivelorn
