// Free transform resampling: the layer's pixels moved, scaled (each axis on its own, negative to
// mirror) and rotated about a pivot, into new tiles clipped to the canvas.
//
//   1. The content box of the layer is mapped forward; the box of its corners, clipped to the
//      canvas, is the destination.
//   2. Every destination pixel is mapped back and sampled with bilinear taps on the premultiplied
//      bytes, m x m times when the picture shrinks (m = 1..4 from the smaller scale).
//   3. Each destination tile is one task on the shared pool; tiles that receive no pixel are not
//      made.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/bounds.h"
#include "engine/document.h"
#include "engine/tile.h"

namespace ivelorn {

// Pivot and translation in canvas pixels, scale factors, rotation in radians from +x towards +y.
struct TransformParams {
    float px = 0.0f;
    float py = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    float sx = 1.0f;
    float sy = 1.0f;
    float rotation = 0.0f;
    friend bool operator==(const TransformParams&, const TransformParams&) = default;
};

// The supersampling factor per axis: ceil(1 / smaller |scale|), 1 when below 2, at most 4.
int32_t transform_supersampling(const TransformParams& t);

// The layer's tiles resampled through the transform into a new map; empty when the layer has no
// pixel of alpha above 0, when the result misses the canvas, or when a scale is 0. A parameter
// that is not finite leaves the picture as it is: the layer's own tiles come back.
TileMap<Tile> transform_layer(const Layer& layer, const TransformParams& t, uint32_t width,
                              uint32_t height);

// The per-tile body of transform_layer, run on the pool over the destination tile keys: for each
// key, the new tile, or an empty handle when no pixel of `dest` in that tile was written.
// `dest` is the destination box already clipped to the canvas, `m` the supersampling factor.
std::vector<Shared<Tile>> transform_tiles(const TileMap<Tile>& source, const TransformParams& t,
                                          Rect dest, int32_t m, std::span<const TileKey> keys);

}  // namespace ivelorn
