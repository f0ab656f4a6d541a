/*
 * Drags out a linear or radial gradient and writes it as a stroke whose coverage is computed from
 * a mask instead of from samples. The press opens the edit, moves only record the end point, and
 * gradient_frame creates the live stroke after the first move. The release replaces that stroke
 * with the full gradient and hands it to commit_live_stroke.
 */
#include "app/workspace/tools/gradient.h"

#include <imgui.h>

#include "app/app.h"
#include "app/pending_work.h"
#include "app/workspace/tools/brush.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/tool_settings.h"
#include "engine/gradient.h"

namespace ivelorn {

bool gradient_fill_mode(const Settings& s) {
    return s.fill_mode == FillMode::LinearGradient || s.fill_mode == FillMode::RadialGradient;
}

// The colour, alpha lock and selection are what matter to the caller here: no samples follow, and
// the coverage is filled in by cover_gradient. An active index beyond the layers reads as no alpha
// lock.
Stroke gradient_stroke(const Document& doc, Rgb colour) {
    const bool alpha_lock = doc.active < doc.layers.size() && doc.layers[doc.active].alpha_lock;
    Stroke s = stroke_new(round_brush(12.0f, {0.8f, 0.7f, 0.0f}), colour, false, alpha_lock,
                          doc.width, doc.height);
    s.selection = doc.selection;
    return s;
}

// A tile already covered is replaced, not added to, so covering the same keys again with another
// end point leaves only the newer gradient. Tiles outside `keys` keep what they had.
void cover_gradient(Stroke& s, const std::vector<TileKey>& keys, Vec2 start, Vec2 end,
                    bool radial) {
    for (auto& [key, tile] : gradient_mask_tiles(keys, gradient_params(radial, start, end))) {
        s.coverage.insert_or_assign(key, std::move(tile));
        s.touched.insert(key);
    }
}

Stroke gradient_fill(const Document& doc, Rgb colour, Vec2 start, Vec2 end, bool radial) {
    Stroke s = gradient_stroke(doc, colour);
    std::vector<TileKey> keys;
    // With a selection only its own tiles get a mask: one that holds 3 tiles gives 3 keys, however
    // large the canvas is.
    if (doc.selection) {
        keys.reserve(doc.selection->size());
        for (const auto& entry : *doc.selection) keys.push_back(entry.first);
    } else {
        keys = canvas_tile_keys(doc.width, doc.height);
    }
    cover_gradient(s, keys, start, end, radial);
    return s;
}

void gradient_frame(App& app) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    auto* g = std::get_if<GradientGesture>(&d.canvas_input->gesture);
    if (!g || !g->gradient_stale) return;
    g->gradient_stale = false;
    // Made once per drag; gradient_release takes its presence as the sign that the pointer moved.
    if (!g->live_stroke) g->live_stroke = gradient_stroke(d.document, app.settings.color);
}

void gradient_press(App& app, const ToolPress& press) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    if (!begin_edit(app)) return;
    take_press(in, press);
    // Start and end coincide and there is no stroke yet, which is how a press without a move is
    // told apart.
    in.gesture = GradientGesture{press.at, press.at, false, std::nullopt};
}

void gradient_drag(App& app, const ToolDrag& drag) {
    auto* g = std::get_if<GradientGesture>(&app.drawing->canvas_input->gesture);
    if (!g) return;
    g->gradient_end = drag.at;
    // Several moves between two frames cost one update, and the last end point wins.
    g->gradient_stale = true;
}

// The colour and the mode are read here, so a change made during the drag applies to the written
// gradient.
void gradient_release(App& app, platform::Modifiers) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    auto* g = std::get_if<GradientGesture>(&in.gesture);
    if (!g) return;
    gradient_frame(app);  // a move that no frame has seen yet still counts
    // A press at (10, 10), a move to (90, 10) and a release before the next frame has its stroke
    // by now and is filled; without the call above it would be abandoned here.
    if (!g->live_stroke) {
        in.gesture = std::monostate{};
        abandon_edit(d);  // pressed and released without a move
        return;
    }
    // The gradient for where the pointer ended, at full size over every tile it covers.
    g->live_stroke =
        gradient_fill(d.document, app.settings.color, g->gradient_start, g->gradient_end,
                      app.settings.fill_mode == FillMode::RadialGradient);
    // This empties the gesture, so `g` is not to be used afterwards.
    if (commit_live_stroke(d)) add_recent_colour(app.settings, app.settings.color);
}

void gradient_cancel(App& app) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    const auto* g = std::get_if<GradientGesture>(&in.gesture);
    if (!g) return;
    // drop_live_stroke does nothing without a stroke, so a drag cancelled before it has one must
    // end its gesture and edit here, or the edit would stay open.
    if (g->live_stroke) {
        drop_live_stroke(d);
    } else {
        in.gesture = std::monostate{};
        abandon_edit(d);
    }
}

void gradient_overlay(const App& app, ImDrawList* list, const ViewRect& rect) {
    const OpenDrawing& d = *app.drawing;
    const auto* g = std::get_if<GradientGesture>(&d.canvas_input->gesture);
    if (!g || !d.view) return;
    // The ends are kept in canvas coordinates and mapped at each draw, so they stay on the picture
    // when the view moves.
    const Vec2 s = canvas_to_screen(*d.view, rect, g->gradient_start);
    const Vec2 e = canvas_to_screen(*d.view, rect, g->gradient_end);
    const ImVec2 a(s.x, s.y), b(e.x, e.y);
    // The dark line is wider than the white one over it, 3 against 1.5, which leaves a 0.75 rim on
    // both sides that shows on light pictures.
    list->AddLine(a, b, IM_COL32(0, 0, 0, 110), 3.0f);
    list->AddLine(a, b, IM_COL32_WHITE, 1.5f);
    list->AddCircleFilled(a, 5.0f, IM_COL32_WHITE);
    list->AddCircle(a, 5.0f, IM_COL32(0, 0, 0, 140), 0, 1.0f);
    list->AddCircleFilled(b, 5.0f, straight_u32(app.theme_colors->accent));
    list->AddCircle(b, 5.0f, IM_COL32_WHITE, 0, 1.0f);
}

}  // namespace ivelorn
