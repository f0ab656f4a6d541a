// Layer pixels averaged down by a whole factor straight from their tiles, without a dense copy at
// full size (a 4096 x 4096 copy alone costs a frame budget many times over): a region into one
// small picture, or one tile of a shrunk drawing at a time.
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

// Tile `key` of the picture that `tiles` (of a width x height canvas) make when shrunk by s, a
// power of two up to 256: its pixel (x, y) is the rounded mean of the canvas pixels inside the
// canvas of the s x s block starting at (s (256 key.tx + x), s (256 key.ty + y)); a block wholly
// outside the canvas gives 0. Empty when none of the s x s tiles it is made from exists; at s = 1
// the tile itself, shared. For layer pixels (premultiplied, so the mean is the picture's) and
// selection coverage alike.
Shared<Tile> shrunk_tile(const TileMap<Tile>& tiles, TileKey key, int32_t s, uint32_t width,
                         uint32_t height);
Shared<MaskTile> shrunk_tile(const TileMap<MaskTile>& tiles, TileKey key, int32_t s, uint32_t width,
                             uint32_t height);

// v rounded down to a multiple of s (also below 0).
inline int32_t align_down(int32_t v, int32_t s) {
    return v >= 0 ? v / s * s : -((-(int64_t{v}) + s - 1) / s * s);
}

}  // namespace ivelorn
