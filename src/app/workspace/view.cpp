/*
 * Maps points between the screen and the canvas and changes the View that defines the mapping.
 * Both conversions use the same sine and cosine and the same bounded zoom, so each undoes the
 * other's steps in reverse order. Panning, turning and zooming convert screen points through the
 * View and move pan by the difference of the results. No state is kept here: the caller owns the
 * View and passes the rectangle each time.
 */
#include "app/workspace/view.h"

#include <algorithm>
#include <cmath>

namespace ivelorn {
namespace {

struct Turn {
    float sn = 0.0f;
    float cs = 1.0f;
};

// One sine-and-cosine evaluation of the f32 angle, so both conversions use the same pair.
Turn turn_of(float rotation) {
    Turn t;
    ::sincosf(rotation, &t.sn, &t.cs);
    return t;
}

// Every division goes through this: a View written with a zero or NaN zoom must not turn the
// pointer into NaN canvas points.
float safe_zoom(float zoom) {
    if (!std::isfinite(zoom)) return 1.0f;
    return std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
}

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

Vec2 screen_to_canvas(const View& view, const ViewRect& rect, Vec2 screen) {
    const Vec2 c = rect.centre();
    const Turn t = turn_of(view.rotation);
    const float zoom = safe_zoom(view.zoom);
    const float ux = screen.x - c.x;
    const float uy = screen.y - c.y;
    // The inverse turn comes first, then the zoom, then the mirror, the reverse of
    // canvas_to_screen. Unturned at zoom 2 with pan (100, 50), a point 10 right of the centre
    // gives (105, 50).
    float x = (ux * t.cs + uy * t.sn) / zoom;
    const float y = (uy * t.cs - ux * t.sn) / zoom;
    if (view.mirror) x = -x;
    return {view.pan.x + x, view.pan.y + y};
}

Vec2 canvas_to_screen(const View& view, const ViewRect& rect, Vec2 canvas) {
    const Vec2 c = rect.centre();
    const Turn t = turn_of(view.rotation);
    const float zoom = safe_zoom(view.zoom);
    float dx = canvas.x - view.pan.x;
    float dy = canvas.y - view.pan.y;
    if (view.mirror) dx = -dx;
    dx *= zoom;
    dy *= zoom;
    return {c.x + dx * t.cs - dy * t.sn, c.y + dx * t.sn + dy * t.cs};
}

void pan_view_by(View& view, const ViewRect& rect, Vec2 delta) {
    if (!finite(delta)) return;
    const Vec2 c = rect.centre();
    // The difference of two converted points carries delta through turn, zoom and mirror: unturned
    // and unmirrored at zoom 2, a delta of (10, 0) lowers pan.x by 5.
    const Vec2 a = screen_to_canvas(view, rect, {c.x - delta.x, c.y - delta.y});
    const Vec2 b = screen_to_canvas(view, rect, c);
    view.pan = {view.pan.x + (a.x - b.x), view.pan.y + (a.y - b.y)};
}

void rotate_view_about(View& view, const ViewRect& rect, Vec2 about, float angle) {
    if (!std::isfinite(angle) || !finite(about)) return;
    // Must be taken before the rotation changes: it is the canvas point that has to stay under
    // `about`.
    const Vec2 a = screen_to_canvas(view, rect, about);
    // fmod keeps the sign of its first argument, so a sum of -0.2 stays -0.2 and needs a full turn
    // added.
    float r = std::fmod(view.rotation + angle, TWO_PI_F);
    if (r < 0.0f) r += TWO_PI_F;
    // A tiny negative remainder plus 2π rounds to 2π itself, which lies outside [0, 2π).
    if (!(r < TWO_PI_F)) r = 0.0f;
    view.rotation = r;
    const Vec2 b = screen_to_canvas(view, rect, about);
    view.pan = {view.pan.x + (a.x - b.x), view.pan.y + (a.y - b.y)};
}

void zoom_view_about(View& view, const ViewRect& rect, Vec2 about, float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f || !finite(about)) return;
    const Vec2 a = screen_to_canvas(view, rect, about);
    // With the zoom already at 64, a factor of 2 changes nothing, a equals b and the picture stays
    // put.
    view.zoom = std::min(MAX_ZOOM, std::max(MIN_ZOOM, safe_zoom(view.zoom) * factor));
    const Vec2 b = screen_to_canvas(view, rect, about);
    view.pan = {view.pan.x + (a.x - b.x), view.pan.y + (a.y - b.y)};
}

float fit_zoom(uint32_t width, uint32_t height, const ViewRect& rect) {
    // The max avoids dividing by zero for an empty canvas. A 1000 x 500 canvas in a 564 x 564
    // rectangle gives 0.5 and 1, so 0.5 is used.
    const float rx = (rect.width() - 64.0f) / static_cast<float>(std::max<uint32_t>(width, 1));
    const float ry = (rect.height() - 64.0f) / static_cast<float>(std::max<uint32_t>(height, 1));
    // The minimum ignores a ratio that is not a number.
    float z = 1.0f;
    if (!std::isnan(rx) && !std::isnan(ry)) {
        z = std::min(rx, ry);
    } else if (!std::isnan(rx)) {
        z = rx;
    } else if (!std::isnan(ry)) {
        z = ry;
    }
    // A rectangle under 64 points wide or high gives a negative ratio, which ends up as MIN_ZOOM.
    return std::clamp(z, MIN_ZOOM, 1.0f);
}

View fit_view(const std::optional<View>& view, uint32_t width, uint32_t height,
              const ViewRect& rect) {
    if (view) return *view;
    View v;
    v.pan = {static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f};
    v.zoom = fit_zoom(width, height, rect);
    return v;
}

void view_fit_keep_turn(View& view, uint32_t width, uint32_t height, const ViewRect& rect) {
    // Passing no View forces a fresh fit; only its pan and zoom are taken, so rotation and mirror
    // survive.
    const View fitted = fit_view(std::nullopt, width, height, rect);
    view.pan = fitted.pan;
    view.zoom = fitted.zoom;
}

void view_actual_size(View& view) {
    view.zoom = 1.0f;
}
void view_reset_rotation(View& view) {
    view.rotation = 0.0f;
}
void view_toggle_mirror(View& view) {
    view.mirror = !view.mirror;
}

void sanitize_view(View& view) {
    if (!finite(view.pan)) view.pan = {0.0f, 0.0f};
    view.zoom = safe_zoom(view.zoom);
    if (!std::isfinite(view.rotation) || view.rotation < 0.0f || !(view.rotation < TWO_PI_F)) {
        // Brings 7 to about 0.717 and -1, after the added turn, to about 5.283.
        view.rotation = std::isfinite(view.rotation) ? std::fmod(view.rotation, TWO_PI_F) : 0.0f;
        if (view.rotation < 0.0f) view.rotation += TWO_PI_F;
        if (!(view.rotation < TWO_PI_F)) view.rotation = 0.0f;
    }
}

}  // namespace ivelorn
