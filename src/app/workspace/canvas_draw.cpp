/*
 * Paints the open drawing into an ImGui draw list and picks the pointer shape for the frame.
 * canvas_draw runs the whole sequence from back to front: shadow, checkerboard, tiles, then
 * guides, selection, tool overlay and brush ring. Positions on the canvas go through
 * canvas_to_screen with the current view, so the canvas is handled as a quad of four screen
 * corners rather than an upright rectangle. The drawing, its view, tile cache and input state have
 * to exist before the call, as they are dereferenced untested.
 */
#include "app/workspace/canvas_draw.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/pending_work.h"
#include "app/workspace/gradient_preview.h"
#include "app/workspace/selection_outline.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/eyedropper.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/tools/tool_facts.h"
#include "app/workspace/tools/tool_settings.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"
#include "engine/numeric.h"
#include "ui/gl_textures.h"

namespace ivelorn {
namespace {

// Measured on screen, not on the canvas, so the squares keep their size at every zoom.
constexpr float CHECKER = 12.0f;

ImVec2 im(Vec2 p) {
    return {p.x, p.y};
}

ImU32 colour_u32(Color32 c) {
    return straight_u32(c);
}

// Inside or on the edges of a convex quad of either winding.
bool in_quad(const Quad& q, Vec2 p) {
    // Crosses this near zero count for neither side, which is what lets a point on an edge pass.
    constexpr float EPS = 1e-3f;
    bool pos = false, neg = false;
    for (int i = 0; i < 4; ++i) {
        const Vec2 a = q[i];
        const Vec2 b = q[(i + 1) % 4];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross > EPS) pos = true;
        if (cross < -EPS) neg = true;
    }
    // An inside point lies on the same side of all four edges. For the square (0,0)-(10,10), the
    // point (5,5) gives +50 each time, while (15,5) gives +50 on the first edge and -50 on the
    // second, so it is outside.
    return !(pos && neg);
}

// The bounding box of the points, cut to `clip`; empty (x0 >= x1) when they miss it.
ViewRect bounds_within(const Quad& q, const ViewRect& clip) {
    ViewRect b{q[0].x, q[0].y, q[0].x, q[0].y};
    for (const Vec2 p : q) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return {std::max(b.x0, clip.x0), std::max(b.y0, clip.y0), std::min(b.x1, clip.x1),
            std::min(b.y1, clip.y1)};
}

void draw_flat(ImDrawList* list, const FlatQuad& q) {
    list->AddQuadFilled(im(q.points[0]), im(q.points[1]), im(q.points[2]), im(q.points[3]),
                        colour_u32(q.colour));
}

// Draws a texture over the canvas rectangle (x0, y0)-(x1, y1), its texture coordinates running to
// (u1, v1), when the rectangle shows in `rect`.
void draw_canvas_texture(ImDrawList* list, const View& view, const ViewRect& rect, uint64_t id,
                         float x0, float y0, float x1, float y1, float u1, float v1) {
    // The corners run in the same order as the texture coordinates below; changing one order alone
    // would twist or mirror the image.
    const Quad q = {canvas_to_screen(view, rect, {x0, y0}), canvas_to_screen(view, rect, {x1, y0}),
                    canvas_to_screen(view, rect, {x1, y1}), canvas_to_screen(view, rect, {x0, y1})};
    const ViewRect b = bounds_within(q, rect);
    if (b.x0 > b.x1 || b.y0 > b.y1) return;  // touching counts as meeting
    list->AddImageQuad(imgui_texture(id), im(q[0]), im(q[1]), im(q[2]), im(q[3]), ImVec2(0, 0),
                       ImVec2(u1, 0), ImVec2(u1, v1), ImVec2(0, v1), IM_COL32_WHITE);
}

// The canvas tiles, and over the part on screen the gradient drag's preview instead of them.
void draw_tiles(ImDrawList* list, const OpenDrawing& d, const View& view, const ViewRect& rect) {
    const Document& doc = d.document;
    const GradientPreview* preview = d.gradient_preview ? &*d.gradient_preview : nullptr;
    // Stays in force for both loops, so nothing may return before the reset at the end.
    list->AddCallback(premultiplied_blend, nullptr);
    for (const auto& [key, tex] : d.tile_cache->textures) {
        if (preview && preview_covers(*preview, key)) continue;
        const float x0 = float(key.tx) * 256.0f;
        const float y0 = float(key.ty) * 256.0f;
        // The last column and row are narrower: at width 600 the tile with tx 2 gets 600 - 512 =
        // 88. Signed 64-bit arithmetic lets a tile past the edge come out negative (tx 3 gives
        // -168) and be skipped, where unsigned would wrap.
        const float tw = float(std::min<int64_t>(int64_t(doc.width) - 256 * int64_t(key.tx), 256));
        const float th = float(std::min<int64_t>(int64_t(doc.height) - 256 * int64_t(key.ty), 256));
        if (tw <= 0.0f || th <= 0.0f) continue;
        draw_canvas_texture(list, view, rect, tex.id, x0, y0, x0 + tw, y0 + th, 1.0f, 1.0f);
    }
    if (preview) {
        // A preview pixel covers scale x scale canvas pixels; the last column and row of the
        // canvas may cover fewer, so their texture is cut where the canvas ends.
        const auto s = float(preview->scale);
        for (const TileKey key : preview->shown) {
            const auto it = preview->textures.textures.find(key);
            if (it == preview->textures.textures.end()) continue;
            const TileTexture& tex = it->second;
            const float x0 = float(key.tx) * 256.0f * s;
            const float y0 = float(key.ty) * 256.0f * s;
            // At scale 4 and a canvas 1001 wide, a first tile of 251 pixels would reach 1004; it
            // is cut to 1001, and u1 becomes 1001 / 1004 so that the picture is cropped, not
            // squeezed.
            const float x1 = std::min(x0 + float(tex.width) * s, float(doc.width));
            const float y1 = std::min(y0 + float(tex.height) * s, float(doc.height));
            if (x1 <= x0 || y1 <= y0) continue;
            draw_canvas_texture(list, view, rect, tex.id, x0, y0, x1, y1,
                                (x1 - x0) / (float(tex.width) * s),
                                (y1 - y0) / (float(tex.height) * s));
        }
    }
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace

// Pushes each corner away from the centre by spread times the root of 2, then down by half the
// spread. On a square canvas a spread of 6 adds 6 on every side and lowers the result by 3. A
// spread of 0 gives the canvas itself, which canvas_draw uses for the checkerboard's base.
FlatQuad draw_canvas_shadow(const Quad& canvas, float spread, Color32 colour) {
    const Vec2 m{(canvas[0].x + canvas[2].x) / 2.0f, (canvas[0].y + canvas[2].y) / 2.0f};
    FlatQuad out;
    out.colour = colour;
    for (int i = 0; i < 4; ++i) {
        Vec2 u{canvas[i].x - m.x, canvas[i].y - m.y};
        const float len = std::hypot(u.x, u.y);
        // A canvas shrunk to a point has corners at its centre; they keep a zero direction instead
        // of dividing by zero.
        if (len > 0.0f) u = {u.x / len, u.y / len};
        out.points[i] = {canvas[i].x + u.x * spread * 1.4142135f,
                         canvas[i].y + u.y * spread * 1.4142135f + spread / 2.0f};
    }
    return out;
}

// Corners go round the canvas from its origin, so 0 and 2 are opposite; draw_canvas_shadow takes
// the centre from those two.
Quad canvas_quad(const View& view, const ViewRect& rect, uint32_t width, uint32_t height) {
    const float w = float(width), h = float(height);
    return {canvas_to_screen(view, rect, {0, 0}), canvas_to_screen(view, rect, {w, 0}),
            canvas_to_screen(view, rect, {w, h}), canvas_to_screen(view, rect, {0, h})};
}

// Returns the top left corners of the squares to fill. A square that crosses the canvas edge is
// left out, so only the base colour shows there.
std::vector<Vec2> checker_squares(const Quad& canvas, const ViewRect& clip) {
    std::vector<Vec2> out;
    const ViewRect b = bounds_within(canvas, clip);
    // Written as negated comparisons so that bounds that are not numbers also end here, before the
    // loops.
    if (!(b.x0 < b.x1) || !(b.y0 < b.y1)) return out;
    // Squares are anchored at screen multiples of 12; only those meeting the clip are visited.
    const int64_t ix0 = sat_cast<int64_t>(std::floor(b.x0 / CHECKER));
    const int64_t iy0 = sat_cast<int64_t>(std::floor(b.y0 / CHECKER));
    for (int64_t iy = iy0; float(iy) * CHECKER < b.y1; ++iy) {
        for (int64_t ix = ix0; float(ix) * CHECKER < b.x1; ++ix) {
            // Compared with 0 rather than 1 because the remainder of a negative odd sum is -1 in
            // C++.
            if ((ix + iy) % 2 != 0) continue;
            const float x = float(ix) * CHECKER;
            const float y = float(iy) * CHECKER;
            // The canvas quad is convex, so four corners inside mean the whole square is inside.
            if (in_quad(canvas, {x, y}) && in_quad(canvas, {x + CHECKER, y}) &&
                in_quad(canvas, {x, y + CHECKER}) && in_quad(canvas, {x + CHECKER, y + CHECKER})) {
                out.push_back({x, y});
            }
        }
    }
    return out;
}

std::vector<std::array<float, 4>> symmetry_guides(const View& view, const ViewRect& rect,
                                                  uint32_t width, uint32_t height, uint8_t mode,
                                                  uint8_t radial_count) {
    const float w = float(width), h = float(height);
    std::vector<std::array<float, 4>> out;
    auto line = [&](Vec2 a, Vec2 b) {
        const Vec2 sa = canvas_to_screen(view, rect, a);
        const Vec2 sb = canvas_to_screen(view, rect, b);
        out.push_back({sa.x, sa.y, sb.x, sb.y});
    };
    const auto m = static_cast<SymmetryMode>(mode);
    if (m == SymmetryMode::Vertical || m == SymmetryMode::Quadrant) line({w / 2, 0}, {w / 2, h});
    if (m == SymmetryMode::Horizontal || m == SymmetryMode::Quadrant) line({0, h / 2}, {w, h / 2});
    if (m == SymmetryMode::Radial) {
        // Held to 2 to 32 spokes, so the division below never meets a zero count.
        const int n = std::min(std::max<int>(radial_count, 2), 32);
        // Half the diagonal, enough for a spoke to reach a corner: 250 for a 300 x 400 canvas.
        const float r = std::hypot(w, h) / 2.0f;
        for (int i = 0; i < n; ++i) {
            // The quarter turn taken off makes the first spoke point to the canvas's top edge;
            // four spokes then go up, right, down and left.
            const float a = float(i) / float(n) * TWO_PI_F - TWO_PI_F / 4.0f;
            line({w / 2, h / 2}, {w / 2 + r * std::cos(a), h / 2 + r * std::sin(a)});
        }
    }
    return out;
}

CanvasCursor canvas_draw(App& app, ImDrawList* list, const ViewRect& rect,
                         const CanvasPointer& pointer) {
    OpenDrawing& d = *app.drawing;
    const ThemeColors& colours = *app.theme_colors;
    const Document& doc = d.document;
    const View& view = *d.view;
    const ImVec2 clip_min = list->GetClipRectMin();
    const ImVec2 clip_max = list->GetClipRectMax();
    const ViewRect clip{std::max(rect.x0, clip_min.x), std::max(rect.y0, clip_min.y),
                        std::min(rect.x1, clip_max.x), std::min(rect.y1, clip_max.y)};
    // The last argument tells ImGui not to intersect with the current clip, which is why the
    // intersection is worked out by hand above. Each return below has to pop this rectangle.
    list->PushClipRect(ImVec2(clip.x0, clip.y0), ImVec2(clip.x1, clip.y1), false);

    const Quad q = canvas_quad(view, rect, doc.width, doc.height);
    // The widest and faintest goes first, so the overlapping layers darken towards the canvas
    // edge.
    draw_flat(list, draw_canvas_shadow(q, 6.0f, {0, 0, 0, 18}));
    draw_flat(list, draw_canvas_shadow(q, 3.0f, {0, 0, 0, 26}));
    draw_flat(list, draw_canvas_shadow(q, 1.0f, {0, 0, 0, 40}));
    if (!doc.paper) {
        draw_flat(list, draw_canvas_shadow(q, 0.0f, colours.checker_base));
        const ImU32 square = colour_u32(colours.checker_square);
        for (const Vec2 s : checker_squares(q, clip)) {
            list->AddRectFilled(ImVec2(s.x, s.y), ImVec2(s.x + CHECKER, s.y + CHECKER), square);
        }
    }
    // The gradient drag's preview is brought up to date here, where the rectangle is known, after
    // the canvas tiles were.
    update_gradient_preview(app, rect, gl_texture_service());
    // Has to follow the preview update, since it reads which tiles the preview covers and their
    // textures.
    draw_tiles(list, d, view, rect);
    if (d.transform) {
        // The transform's box is all there is on the canvas; it sets its own cursor.
        draw_transform(app, list, rect);
        list->PopClipRect();
        return CanvasCursor::Default;
    }

    const ToolFacts& tool = active_tool_facts(app);
    const bool painting_tool = tool.symmetry_guides;
    if (app.settings.symmetry.mode != SymmetryMode::Off && painting_tool) {
        const ImU32 guide = colour_u32(faded(colours.accent, 0.7f));
        for (const auto& s :
             symmetry_guides(view, rect, doc.width, doc.height, uint8_t(app.settings.symmetry.mode),
                             app.settings.symmetry.radial_count)) {
            list->AddLine(ImVec2(s[0], s[1]), ImVec2(s[2], s[3]), guide, 1.0f);
        }
    }
    if (!transform_pending(app)) draw_selection_outline(app, list, rect, clip);
    tool_behaviour(workspace(app).tool).overlay(app, list, rect);

    const CanvasInput& in = *d.canvas_input;
    CanvasCursor cursor = CanvasCursor::Default;
    // The first match wins: a running pan keeps its cursor even when the pointer has left the
    // canvas, while the other cases need it over the canvas.
    if (in.pan_anchor) {
        cursor = CanvasCursor::Grabbing;
    } else if (pointer.over_canvas && pointer.space_held) {
        cursor = CanvasCursor::Grab;
    } else if (pointer.over_canvas && in.last_pointer) {
        const Vec2 p = *in.last_pointer;
        if (pointer.alt_held || tool.shows_loupe) draw_loupe(app, list, rect, p);
        if (pointer.alt_held || tool.cursor == ToolCursor::Crosshair) {
            cursor = CanvasCursor::Crosshair;
        } else {
            // The tool size is a diameter in canvas pixels. Size 20 at zoom 0.5 gives a radius of
            // 5 and a ring; size 10 gives 2.5, too small to read, and a crosshair.
            const float r = view.zoom * active_tool_size(app) / 2.0f;
            if (r >= 3.0f) {
                cursor = CanvasCursor::Hidden;
                // A thin light ring over a wider dark one keeps the outline visible on both light
                // and dark pictures.
                list->AddCircle(ImVec2(p.x, p.y), r, IM_COL32(0, 0, 0, 140), 0, 1.5f);
                list->AddCircle(ImVec2(p.x, p.y), r, colour_u32({220, 220, 220, 220}), 0, 0.75f);
            } else {
                cursor = CanvasCursor::Crosshair;
            }
        }
    }
    // Comes last to replace the shape chosen above when a painting tool meets a hidden or locked
    // layer. The index test also covers an empty layer list.
    if (pointer.over_canvas && doc.active < doc.layers.size()) {
        const Layer& layer = doc.layers[doc.active];
        if (tool.paints && (!layer.visible || layer.locked)) cursor = CanvasCursor::NotAllowed;
    }
    list->PopClipRect();
    return cursor;
}

}  // namespace ivelorn
