#include "app/workspace/tools/eyedropper.h"

#include <imgui.h>

#include <cmath>

#include "app/app.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "engine/composite.h"
#include "engine/numeric.h"

namespace ivelorn {
namespace {

// A premultiplied pixel made opaque: each channel divided by the alpha, rounded, capped.
uint32_t opaque_from_premultiplied(uint32_t p) {
    const auto a = uint8_t(p >> 24);
    if (a == 0) return 0;
    const uint32_t r = unpremultiply(uint8_t(p), a);
    const uint32_t g = unpremultiply(uint8_t(p >> 8), a);
    const uint32_t b = unpremultiply(uint8_t(p >> 16), a);
    return r | g << 8 | b << 16 | 0xff000000u;
}

uint32_t merged_pixel(const Document& doc, int32_t x, int32_t y) {
    const int32_t tx = x >> TILE_SHIFT;
    const PixelBytes tile =
        composite_tile(doc, tx, y >> TILE_SHIFT, nullptr, frame_to_flatten(doc), false);
    // The tile holds only its part inside the canvas, so its rows are that part's width.
    const auto row = size_t(std::min<int64_t>(int64_t(doc.width) - int64_t(tx) * TILE_SIZE, 256));
    const size_t i = (size_t(y & 255) * row + size_t(x & 255)) * 4;
    if (i + 3 >= tile.size()) return 0;
    return uint32_t(tile[i]) | uint32_t(tile[i + 1]) << 8 | uint32_t(tile[i + 2]) << 16 |
           uint32_t(tile[i + 3]) << 24;
}

std::optional<uint32_t> colour_at(const App& app, Vec2 screen, const ViewRect& rect) {
    if (!app.drawing || !app.drawing->view) return std::nullopt;
    const Vec2 at = screen_to_canvas(*app.drawing->view, rect, screen);
    return pick_colour(app.drawing->document, at.x, at.y, app.settings.pick_layer_only);
}

void take_colour(App& app, uint32_t c) {
    if (c == 0) return;
    app.settings.color = Rgb{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
}

}  // namespace

uint32_t pick_colour(const Document& doc, float x, float y, bool layer_only) {
    // NaN floors to 0 and far-off points to the i32 limits, which then fall off the canvas.
    const auto xi = sat_cast<int32_t>(std::floor(x));
    const auto yi = sat_cast<int32_t>(std::floor(y));
    if (xi < 0 || yi < 0 || int64_t(xi) >= int64_t(doc.width) ||
        int64_t(yi) >= int64_t(doc.height)) {
        return 0;
    }
    if (layer_only) {
        if (doc.active >= doc.layers.size()) return 0;
        return opaque_from_premultiplied(layer_pixel(doc, doc.active, xi, yi));
    }
    return opaque_from_premultiplied(merged_pixel(doc, xi, yi));
}

void eyedropper_sample(App& app, Vec2 screen, const ViewRect& rect) {
    if (const auto c = colour_at(app, screen, rect)) take_colour(app, *c);
}

void draw_loupe(const App& app, ImDrawList* list, const ViewRect& rect, Vec2 pointer) {
    const uint32_t c = colour_at(app, pointer, rect).value_or(0);
    const ImVec2 centre(pointer.x + 18.0f, pointer.y - 18.0f);
    // Nothing found draws a clear disc: only the ring shows.
    const ImU32 fill = c == 0 ? IM_COL32(0, 0, 0, 0) : ImU32(c);
    list->AddCircleFilled(centre, 11.0f, fill, 32);
    list->AddCircle(centre, 11.0f, IM_COL32_WHITE, 32, 2.0f);
}

void eyedropper_press(App& app, const ToolPress& press) {
    if (app.drawing->view) {
        take_colour(app, pick_colour(app.drawing->document, press.at.x, press.at.y,
                                     app.settings.pick_layer_only));
    }
    // Touches never drag-sample: a finger sliding on is taken for a gesture.
    app.drawing->canvas_input->eyedropper_drag = !press.is_touch;
}

// The loupe is drawn by the canvas for every tool that picks (Alt), so the picker adds nothing.
void eyedropper_overlay(const App&, ImDrawList*, const ViewRect&) {}

// The press is never taken, so no drag or release reaches the tool; a sampling drag ends with
// the button's release, whatever the tool is by then.
void eyedropper_drag(App&, const ToolDrag&) {}
void eyedropper_release(App&, platform::Modifiers) {}
void eyedropper_cancel(App&) {}

}  // namespace ivelorn
