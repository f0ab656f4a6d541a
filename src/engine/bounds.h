// Bounds of layer content and of the selection, and the selection as one dense mask.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/tile.h"

namespace ivelorn {

// A rectangle of canvas pixels; x1 and y1 are exclusive.
struct Rect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle holding every pixel whose alpha is not 0; none when there is none.
std::optional<Rect> layer_content_bounds(const TileMap<Tile>& tiles);
// The smallest rectangle holding every non-zero coverage byte; none when every byte is 0.
std::optional<Rect> selection_bounds(const TileMap<MaskTile>& selection);
// The selection as a width x height row-major mask; tile parts off the canvas are ignored.
std::vector<uint8_t> selection_to_mask(const TileMap<MaskTile>& selection, uint32_t width,
                                       uint32_t height);

}  // namespace ivelorn
