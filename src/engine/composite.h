// Turning a document into pictures: one 256 x 256 tile of the whole picture (the canvas view,
// the eyedropper), a list of tiles on the shared pool, and the whole flattened picture (flatten,
// export, the saved preview, the paint bucket's picture source, copy merged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/document.h"
#include "engine/image.h"
#include "engine/pixel_memory.h"
#include "engine/tile.h"

namespace ivelorn {

struct Stroke;

// The frame to composite when there is no view: the active index, raised to 1 when the document
// is a flip-book whose background flag is set and which has at least two layers (layer 0 is then
// the background, not a frame).
size_t frame_to_flatten(const Document& doc);

// Premultiplied RGBA8 bytes of the part of tile (tx, ty) inside the canvas: cw x ch pixels row by
// row, cw = min(width - tx * 256, 256), ch = min(height - ty * 256, 256). `stroke` (null for
// none) is merged into a private copy of the active layer's tiles; `frame` and `onion` choose the
// flip-book frame and onion skins. Empty for a tile outside the canvas.
PixelBytes composite_tile(const Document& doc, int32_t tx, int32_t ty, const Stroke* stroke,
                          size_t frame, bool onion);

// composite_tile of every key on the shared pool; the results keep the order of the keys.
std::vector<PixelBytes> composite_tiles(const Document& doc, const std::vector<TileKey>& keys,
                                        const Stroke* stroke, size_t frame, bool onion);

// The visible picture at `frame` (no stroke, no onion skins) as a straight-alpha width x height
// image, composited on the shared pool.
RgbaImage flatten_document(const Document& doc, size_t frame);

}  // namespace ivelorn
