// The convolution resampler behind scaling the canvas: a separable filter over a premultiplied
// RGBA8 picture, its kernel widened by the shrink factor along a side that shrinks.
#pragma once

#include <cstdint>

#include "engine/image.h"
#include "engine/tile.h"

namespace ivelorn {

enum class ResampleFilter : uint8_t {
    Triangle,    // 1 - |x| for |x| < 1 (linear)
    CatmullRom,  // the cubic with B = 0, C = 0.5
};

// `src` resampled to width x height. Premultiplied in, premultiplied out: the colour is filtered
// as it stands, so a colour byte may come out above its alpha. Pixels past the border repeat the
// edge pixels; the weights of every output pixel sum to 1, so flat areas stay flat; values are
// rounded once, at the end (v + 0.5 clamped to 0..255, truncated). Rows are spread over the
// shared pool; the bytes do not depend on the number of threads. Working memory is a few rows,
// whatever the factor.
RgbaImage resample_rgba(const RgbaImage& src, uint32_t width, uint32_t height,
                        ResampleFilter filter);

// A layer's tiles on a width x height canvas resampled onto a new_width x new_height canvas, as
// tiles: the bytes of resample_rgba over the layer's picture, with every colour byte capped at its
// alpha on the way in and on the way out. That is what a round trip through straight alpha makes
// of premultiplied bytes (premultiply(unpremultiply(c, a), a) = min(c, a)), so scaling a layer
// gives the bytes it would through straight pictures, without making them. Tiles with nothing
// visible are left out; pixels past the new canvas are 0.
TileMap<Tile> resample_tiles(const TileMap<Tile>& tiles, uint32_t width, uint32_t height,
                             uint32_t new_width, uint32_t new_height, ResampleFilter filter);

}  // namespace ivelorn
