/*
 * Draws the icon with cairo into an off-screen surface and converts the result into a
 * straight-alpha image. The size picks one of two constant sets, a scale maps the 100-unit grid
 * onto the pixels, and the shapes are painted back to front: tile, brush stroke, shaft, nib. The
 * pixels are then read from the surface's memory and un-premultiplied before the surface is
 * destroyed.
 */
#include "ui/app_icon.h"

#include <cairo.h>

#include <algorithm>

namespace ivelorn {
namespace {

struct Variant {
    float tile_xy, tile_size, tile_radius;
    bool large;
    float brush_width, brush_alpha, shaft_width;
};
constexpr Variant LARGE{10, 80, 18, true, 7, 217.0f / 255, 8};
constexpr Variant SMALL{6, 88, 20, false, 10, 1, 11};

// Strokes the current path with the source already set; cairo_stroke also clears the path, so the
// next shape starts afresh.
void stroke_round(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 4.0);
    cairo_stroke(cr);
}

void rgb(cairo_t* cr, int r, int g, int b, double a = 1.0) {
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a);
}

}  // namespace

// Runs clockwise on a y-down grid from the end of the top left corner. r must not exceed half the
// shorter side, or the straight sides run backwards.
VectorPath rounded_rect_path(float x, float y, float w, float h, float r) {
    const float k = 0.5523f * r;
    VectorPath p;
    p.move_to({x + r, y});
    p.line_to({x + w - r, y});
    p.cubic_to({x + w - r + k, y}, {x + w, y + r - k}, {x + w, y + r});
    p.line_to({x + w, y + h - r});
    p.cubic_to({x + w, y + h - r + k}, {x + w - r + k, y + h}, {x + w - r, y + h});
    p.line_to({x + r, y + h});
    p.cubic_to({x + r - k, y + h}, {x, y + h - r + k}, {x, y + h - r});
    p.line_to({x, y + r});
    p.cubic_to({x, y + r - k}, {x + r - k, y}, {x + r, y});
    p.close();
    return p;
}

RgbaImage render_app_icon(uint32_t size) {
    const uint32_t side = std::max<uint32_t>(size, 1);
    const Variant& v = size > 32 ? LARGE : SMALL;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(side), int(side));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size / 100.0, size / 100.0);

    const VectorPath tile =
        rounded_rect_path(v.tile_xy, v.tile_xy, v.tile_size, v.tile_size, v.tile_radius);
    if (v.large) {
        // The shadow is the tile moved 2 units down and painted first, so the tile then covers all
        // but its lower rim.
        trace_path(cr, rounded_rect_path(v.tile_xy, v.tile_xy + 2, v.tile_size, v.tile_size,
                                         v.tile_radius));
        rgb(cr, 10, 62, 143, 56.0 / 255);
        cairo_fill(cr);
        // The gradient spans y 10 to 90, the top and bottom of the large tile (10 + 80); a changed
        // tile needs changed ends.
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 10, 0, 90);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 85 / 255.0, 163 / 255.0, 1.0);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 10 / 255.0, 91 / 255.0, 214 / 255.0);
        trace_path(cr, tile);
        cairo_set_source(cr, gradient);
        cairo_fill(cr);
        cairo_pattern_destroy(gradient);
    } else {
        trace_path(cr, tile);
        rgb(cr, 47, 134, 246);
        cairo_fill(cr);
    }
    // The brush stroke, the pen shaft, the nib.
    cairo_move_to(cr, 25, 70);
    cairo_curve_to(cr, 32, 58, 40, 76, 49, 66);
    rgb(cr, 255, 255, 255, v.brush_alpha);
    stroke_round(cr, v.brush_width);
    cairo_move_to(cr, 75, 25);
    cairo_line_to(cr, 61, 39);
    rgb(cr, 255, 255, 255);
    stroke_round(cr, v.shaft_width);
    // The nib overlaps the shaft: the round cap at (61, 39) has radius 4 or more, and the nib's
    // edge midpoint (59, 41) is 2.8 units away.
    cairo_move_to(cr, 55, 37);
    cairo_line_to(cr, 63, 45);
    cairo_curve_to(cr, 60, 54, 54, 59, 46, 60);
    cairo_curve_to(cr, 46, 52, 48, 42, 55, 37);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Flushing completes pending drawing before the memory is read directly.
    cairo_surface_flush(surface);

    // Cairo's ARGB32 is a native-endian word per pixel, premultiplied; the icon is straight.
    RgbaImage out = RgbaImage::blank(side, side);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (uint32_t y = 0; data != nullptr && y < side; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t w = row[x];
            const uint8_t a = uint8_t(w >> 24);
            const uint8_t pre[3] = {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
            uint8_t* p = out.pixel(x, y);
            p[3] = a;
            if (a == 0) continue;  // stays (0, 0, 0, 0)
            for (int i = 0; i < 3; ++i) {
                // Dividing by alpha undoes the premultiplying and 0.5 rounds: 20 at alpha 51 gives
                // 20 / 0.2 + 0.5 = 100.5, stored as 100.
                p[i] = a == 255 ? pre[i]
                                : uint8_t(std::clamp(pre[i] / (a / 255.0f) + 0.5f, 0.0f, 255.0f));
            }
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace ivelorn
