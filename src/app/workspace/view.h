// The mapping between the screen and the canvas: which canvas point sits at the centre of the
// canvas widget, how large a canvas pixel is shown, how far the picture is turned and whether it
// is mirrored. The view rectangle (the widget's rectangle in UI points) is passed to every
// operation; the View itself does not know it.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/geometry.h"

namespace ivelorn {

inline constexpr float MIN_ZOOM = 0.02f;
inline constexpr float MAX_ZOOM = 64.0f;
inline constexpr float TWO_PI_F = 6.2831855f;

struct ViewRect {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    Vec2 centre() const { return {(x0 + x1) / 2.0f, (y0 + y1) / 2.0f}; }
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    // Edges included.
    bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

struct View {
    Vec2 pan;               // canvas point shown at the centre of the view rectangle
    float zoom = 1.0f;      // screen points per canvas pixel, 0.02..64
    float rotation = 0.0f;  // radians in [0, 2π); positive turns the picture clockwise
    bool mirror = false;    // mirrored left to right in canvas orientation, before the rotation
    friend bool operator==(const View&, const View&) = default;
};

Vec2 screen_to_canvas(const View& view, const ViewRect& rect, Vec2 screen);
// The exact inverse of screen_to_canvas.
Vec2 canvas_to_screen(const View& view, const ViewRect& rect, Vec2 canvas);

// Moves the picture on the screen by `delta`: the canvas point at s ends up at s + delta.
void pan_view_by(View& view, const ViewRect& rect, Vec2 delta);
// Turns the picture by `angle` about the screen point `about`.
void rotate_view_about(View& view, const ViewRect& rect, Vec2 about, float angle);
// Scales the zoom by `factor` (kept within 0.02..64) about the screen point `about`.
void zoom_view_about(View& view, const ViewRect& rect, Vec2 about, float factor);

// Resolves a pending fit: a View that exists comes back unchanged; otherwise the canvas is
// centred at a zoom that fits it with a 32-point margin, never magnified.
View fit_view(const std::optional<View>& view, uint32_t width, uint32_t height,
              const ViewRect& rect);

// The zoom at which a width x height canvas fits the rectangle: 0.02..1.
float fit_zoom(uint32_t width, uint32_t height, const ViewRect& rect);

// The keyboard's view commands.
void view_fit_keep_turn(View& view, uint32_t width, uint32_t height, const ViewRect& rect);
void view_actual_size(View& view);
void view_reset_rotation(View& view);
void view_toggle_mirror(View& view);

// Keeps a View usable whatever wrote it: a non-finite field falls back to a safe value and the
// zoom is brought within its range (a zero or NaN zoom would poison every division).
void sanitize_view(View& view);

}  // namespace ivelorn
