// A region of a layer averaged down by a whole factor straight from its tiles, without a dense
// copy at full size (a 4096 x 4096 copy alone costs a frame budget many times over).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/tile.h"

namespace ivelorn {

// The sw x sh picture (premultiplied RGBA8, rows top first) whose pixel (x, y) is the rounded mean
// of the s x s block of the tiles starting at (x0 + s x, y0 + s y); missing tiles read as
// transparent. s must divide 256 and x0, y0 must be multiples of s, so that no block straddles
// two tiles. Rows are spread over the shared pool.
std::vector<uint8_t> shrink_tiles(const TileMap<Tile>& tiles, int32_t x0, int32_t y0, int32_t s,
                                  uint32_t sw, uint32_t sh);

// v rounded down to a multiple of s (also below 0).
inline int32_t align_down(int32_t v, int32_t s) {
    return v >= 0 ? v / s * s : -((-(int64_t{v}) + s - 1) / s * s);
}

}  // namespace ivelorn
