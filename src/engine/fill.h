// The paint bucket: the connected area of similar colour around a pixel (fill_mask, which the
// magic wand shares) and its painting with the fill blend (fill_region); and the fill tool's modes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/document.h"

namespace ivelorn {

// Stored in the settings as its number.
enum class FillMode : uint8_t {
    Bucket = 0,          // fills the connected area of similar colour at the press
    LinearGradient = 1,  // a gradient drag, straight
    RadialGradient = 2,  // a gradient drag, from the press point outward
    LassoFill = 3,       // fills a lasso polygon drawn with the pointer
};
inline constexpr int FILL_MODE_COUNT = 4;

// The width x height 0/1 mask of the four-connected area around (x, y) whose straight RGBA is
// within `tolerance` of the seed's in every channel (inclusive). The picture compared is the first
// reference layer (even hidden), else with `all_layers` the visible picture without paper, else
// the active layer. With gap > 0, breaks in the walls up to 2 * gap pixels wide are closed while
// the area is found, and then the area grows back over matching pixels up to gap + 2 steps. All
// zero for a seed off the canvas.
std::vector<uint8_t> fill_mask(const Document& doc, int32_t x, int32_t y, uint8_t tolerance,
                               bool all_layers, uint32_t gap);

// Paints fill_mask's area and its one-pixel rim with `colour` (packed_rgb) into the active layer
// through the fill blend. Returns the touched tiles; empty, with nothing changed, for a seed off
// the canvas, a locked layer, a selection without tiles or a seed outside the selection.
std::vector<TileKey> fill_region(Document& doc, int32_t x, int32_t y, uint32_t colour,
                                 uint8_t tolerance, bool all_layers, uint32_t gap);

// The mask grown by one pixel (a pixel is in when it or one of its four neighbours is), handed to
// row(y, bytes) one row at a time, top to bottom; each byte is 0 or 1.
template <class F>
void fill_mask_rows(std::span<const uint8_t> mask, uint32_t width, uint32_t height, F&& row) {
    std::vector<uint8_t> out(width);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* m = mask.data() + y * width;
        const uint8_t* up = y > 0 ? m - width : nullptr;
        const uint8_t* down = y + 1 < height ? m + width : nullptr;
        for (size_t x = 0; x < width; ++x) {
            uint8_t v = m[x];
            if (x > 0) v |= m[x - 1];
            if (x + 1 < width) v |= m[x + 1];
            if (up) v |= up[x];
            if (down) v |= down[x];
            out[x] = v;
        }
        row(uint32_t(y), std::span<const uint8_t>(out));
    }
}

}  // namespace ivelorn
