// The free transform's box on the canvas: where its handles are, which one a drag takes, what
// dragging it does to the pose, and how the box is drawn.
#include <cmath>

#include "app/app.h"
#include "app/workspace/tools/transform.h"
#include "ui/gl_textures.h"

namespace ivelorn {
namespace {

constexpr float SNAP_STEP = 0.2617994f;  // π/12

Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 mid(Vec2 a, Vec2 b) {
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}
float length(Vec2 v) {
    return std::hypot(v.x, v.y);
}
ImVec2 im(Vec2 p) {
    return {p.x, p.y};
}

}  // namespace

TransformHandles transform_handles(const View& view, const TransformState& t,
                                   const ViewRect& rect) {
    const SourceRect& s = t.source_rect;
    // Clockwise from the top left of the untransformed picture. Handle numbers and texture corners
    // rely on this order, and a flip moves the points without renumbering them.
    const Vec2 corners[4] = {{s.x0, s.y0}, {s.x1, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}};
    TransformHandles h;
    for (int i = 0; i < 4; ++i) {
        h[i] = canvas_to_screen(view, rect, transform_point(t.pose, corners[i]));
    }
    // Edge i lies between corners i and i + 1; the remainder takes the left edge from corner 3
    // back to corner 0.
    for (int i = 0; i < 4; ++i) h[4 + i] = mid(h[i], h[(i + 1) % 4]);
    // The rotate handle stands out from the top edge, away from the centre, and turns with it.
    const Vec2 top = h[4];
    Vec2 d = sub(top, mid(h[0], h[2]));
    const float len = length(d);
    if (len > 0.0f) d = {d.x / len, d.y / len};
    // A pose or view that yields NaN or infinity gives no usable direction, so the handle goes
    // straight up from the top edge instead.
    if (std::isfinite(d.x) && std::isfinite(d.y)) {
        h[8] = {top.x + ROTATE_HANDLE_OFFSET * d.x, top.y + ROTATE_HANDLE_OFFSET * d.y};
    } else {
        h[8] = {top.x, top.y - ROTATE_HANDLE_OFFSET};
    }
    return h;
}

// The first match wins, so where handles crowd together on a small box the rotate handle beats the
// corners and the corners beat the edges. A point exactly HANDLE_REACH away misses, and a press
// far outside the box still gives Move.
TransformHandle pick_transform_handle(const TransformHandles& h, Vec2 p) {
    using Kind = TransformHandle::Kind;
    const auto near = [&](size_t i) { return length(sub(h[i], p)) < HANDLE_REACH; };
    if (near(8)) return {Kind::Rotate, 0};
    for (uint8_t i = 0; i < 4; ++i) {
        if (near(i)) return {Kind::Corner, i};
    }
    for (uint8_t i = 0; i < 4; ++i) {
        if (near(4 + i)) return {Kind::Edge, i};
    }
    return {Kind::Move, 0};
}

// Each frame works from start_params and the drag's start, not from the last frame's pose, so
// rounding does not build up.
void drag_transform_handle(TransformState& t, const View& view, const ViewRect& rect, Vec2 p,
                           bool shift) {
    if (!t.handle) return;
    const TransformPose& start = t.start_params;
    // Where the pivot now sits on the canvas: the point that scaling and rotating leave in place.
    const Vec2 origin{start.pivot.x + start.translation.x, start.pivot.y + start.translation.y};
    const Vec2 q = canvas_to_screen(view, rect, origin);
    const Vec2 d = t.drag_start;
    switch (t.handle->kind) {
        case TransformHandle::Kind::Move: {
            // Both ends are converted before subtracting, so the picture follows the pointer at
            // any zoom or turn of the view.
            const Vec2 delta =
                sub(screen_to_canvas(view, rect, p), screen_to_canvas(view, rect, d));
            t.pose.translation = {start.translation.x + delta.x, start.translation.y + delta.y};
            break;
        }
        case TransformHandle::Kind::Corner: {
            // Screen distances are enough, as only their ratio counts: a drag begun 100 points
            // from the pivot and now at 150 gives 1.5, turning a scale of (1, -2) into (1.5, -3).
            // The ratio is not negative, so a corner never flips the picture, and the floor of 1
            // point avoids dividing by almost nothing.
            const float ratio = length(sub(p, q)) / std::max(length(sub(d, q)), 1.0f);
            t.pose.scale = {start.scale.x * ratio, start.scale.y * ratio};
            break;
        }
        case TransformHandle::Kind::Edge: {
            const Vec2 u = sub(screen_to_canvas(view, rect, p), origin);
            const Vec2 v = sub(screen_to_canvas(view, rect, d), origin);
            const float s = std::sin(start.rotation), c = std::cos(start.rotation);
            // The component along the edge's own axis, in the picture's turned frame.
            const bool vertical = t.handle->index % 2 == 0;
            // Projects onto the picture's turned axes: (c, s) for its width and (-s, c) for its
            // height. Top and bottom, edges 0 and 2, change the height.
            const auto k = [&](Vec2 w) {
                return vertical ? -s * w.x + c * w.y : c * w.x + s * w.y;
            };
            // A drag begun within half a canvas pixel of the pivot along this axis would divide by
            // nearly zero, so the scale stays as it is.
            if (std::fabs(k(v)) <= 0.5f) break;
            if (vertical) {
                // Signed distances let an edge cross the pivot: from -50 to -75 scales by 1.5,
                // while from -50 to 25 gives -0.5 and flips the picture.
                t.pose.scale.y = start.scale.y * k(u) / k(v);
            } else {
                t.pose.scale.x = start.scale.x * k(u) / k(v);
            }
            break;
        }
        case TransformHandle::Kind::Rotate: {
            const Vec2 a = sub(p, q), b = sub(d, q);
            const float delta = std::atan2(a.y, a.x) - std::atan2(b.y, b.x);
            // In a mirrored view a turn on the screen runs the other way on the canvas, so the
            // angle is subtracted.
            float r = view.mirror ? start.rotation - delta : start.rotation + delta;
            // The resulting angle is snapped, not the change, so a picture that began at an odd
            // angle still lands on a multiple: 0.6 / SNAP_STEP is about 2.29, which rounds to 2
            // and gives 0.5236.
            if (shift) r = std::round(r / SNAP_STEP) * SNAP_STEP;
            t.pose.rotation = r;
            break;
        }
    }
}

CanvasCursor transform_canvas_frame(OpenDrawing& d, const ViewRect& rect, const TransformFrame& f) {
    if (!d.transform || !d.view) return CanvasCursor::Default;
    TransformState& t = *d.transform;
    const View& view = *d.view;
    const TransformHandles handles = transform_handles(view, t, rect);
    // Without a known pointer no handle is taken, and the moves that follow do nothing until
    // another drag starts.
    if (f.drag_started && f.pointer) {
        t.drag_start = *f.pointer;
        t.handle = pick_transform_handle(handles, *f.pointer);
        // The base for the whole drag; it has to be set before drag_transform_handle runs below in
        // this same frame.
        t.start_params = t.pose;
    }
    if (t.handle && f.pointer) drag_transform_handle(t, view, rect, *f.pointer, f.shift);
    CanvasCursor cursor = CanvasCursor::Default;
    if (t.handle) {
        cursor = t.handle->kind == TransformHandle::Kind::Move ? CanvasCursor::Grabbing
                                                               : CanvasCursor::Crosshair;
    } else if (f.hovered && f.pointer) {
        const bool near =
            pick_transform_handle(handles, *f.pointer).kind != TransformHandle::Kind::Move;
        cursor = near ? CanvasCursor::Crosshair : CanvasCursor::Move;
    }
    // Let go last, so the frame in which the drag stops still applies the final pointer position
    // and keeps the drag's cursor.
    if (f.drag_stopped) t.handle.reset();
    return cursor;
}

void draw_transform(App& app, ImDrawList* list, const ViewRect& rect) {
    if (!app.drawing || !app.drawing->transform || !app.drawing->view) return;
    TransformState& t = *app.drawing->transform;
    const ThemeColors& c = *app.theme_colors;
    // The upload waits for the first draw and happens while there is no texture id; the preview's
    // width and height outlast its pixels.
    if (t.texture.id() == 0 && t.preview.width > 0 && t.preview.height > 0) {
        t.texture = PreviewTexture(gl_texture_service()->create(
            "transform", t.preview.width, t.preview.height, t.preview.pixels.data()));
        t.preview.pixels = {};  // the GPU holds it now
    }
    const TransformHandles h = transform_handles(*app.drawing->view, t, rect);
    if (t.texture.id() != 0) {
        // The preview holds premultiplied pixels, so blending is switched for this one quad and
        // then reset for the lines and circles that follow.
        list->AddCallback(premultiplied_blend, nullptr);
        list->AddImageQuad(imgui_texture(t.texture.id()), im(h[0]), im(h[1]), im(h[2]), im(h[3]),
                           ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1), IM_COL32_WHITE);
        list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    }
    const ImU32 accent = straight_u32(c.accent);
    for (int i = 0; i < 4; ++i) list->AddLine(im(h[i]), im(h[(i + 1) % 4]), accent, 1.5f);
    list->AddLine(im(h[4]), im(h[8]), accent, 1.5f);
    for (int i = 0; i < 8; ++i) {
        list->AddCircleFilled(im(h[i]), 6.0f, IM_COL32_WHITE);
        list->AddCircle(im(h[i]), 6.0f, accent, 0, 1.5f);
    }
    list->AddCircleFilled(im(h[8]), 7.0f, accent);
    list->AddCircle(im(h[8]), 7.0f, IM_COL32_WHITE, 0, 2.0f);
}

// Draws nothing: this step gets a const App, while draw_transform needs a mutable one to store its
// texture.
void transform_overlay(const App&, ImDrawList*, const ViewRect&) {}

}  // namespace ivelorn
