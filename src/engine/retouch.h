// Blur & liquify: dabs that blur the layer's pixels or warp them (push, twirl, pinch, expand),
// written straight into the layer. Each dab reads a snapshot of the pixels around it taken before
// the dab, so it never reads its own writes; the next dab sees them.
//
// The canvas's part: retouch_stroke_to at the press and at every move, and while the pointer is
// held, one retouch_dab at the last point per frame with a rate tied to the frame time, so that
// holding still keeps blurring or twirling at the same speed whatever the frame rate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/document.h"
#include "engine/geometry.h"
#include "engine/tile.h"

namespace ivelorn {

// Stored in the settings by name: "Blur", "Push", "TwirlRight", "TwirlLeft", "Pinch", "Expand".
enum class RetouchMode : uint8_t {
    Blur = 0,
    Push = 1,        // drags the pixels along the stroke
    TwirlRight = 2,  // turns the pixels about the dab clockwise
    TwirlLeft = 3,   // counter-clockwise
    Pinch = 4,       // pulls the pixels towards the dab centre
    Expand = 5,      // pushes them away from it
};
inline constexpr int RETOUCH_MODE_COUNT = 6;

struct RetouchStroke {
    RetouchMode mode = RetouchMode::Blur;
    float size = 2.0f;      // dab diameter at full pressure, 2 .. MAX_TOOL_SIZE
    float strength = 0.0f;  // 0..1
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<Vec2> last;                    // the last pointer position handled
    std::optional<TileMap<MaskTile>> selection;  // absent: everything may change
    TileKeySet touched;                          // tiles changed since the canvas last took them
};

// A dense copy of layer pixels (premultiplied RGBA8) with its canvas origin.
struct RegionSnapshot {
    std::vector<uint8_t> px;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

RetouchStroke retouch_stroke_new(RetouchMode mode, float size, float strength, uint32_t width,
                                 uint32_t height);

// Extends the stroke to (x, y), laying dabs along the way; the first point dabs only in Blur.
void retouch_stroke_to(RetouchStroke& stroke, Layer& layer, float x, float y, float pressure);

// One dab centred on `point`; `previous` is where the last one was (the motion Push follows).
// `rate` (0..1) scales the strength.
void retouch_dab(RetouchStroke& stroke, Layer& layer, Vec2 previous, Vec2 point, float pressure,
                 float rate);

// The pixel at (x, y) truncated towards zero (NaN: 0) and clamped into the region.
std::array<float, 4> sample_pixel_clamped(const RegionSnapshot& region, float x, float y);
// A bilinear sample at a canvas position, pixel centres at half-integers; the edge pixels repeat
// outside the region.
std::array<float, 4> sample_bilinear(const RegionSnapshot& region, float x, float y);

}  // namespace ivelorn
