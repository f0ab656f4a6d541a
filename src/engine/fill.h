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

}  // namespace ivelorn
