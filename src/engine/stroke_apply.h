// Turning a stroke's coverage into pixels: one tile at a time (the live view and the commit share
// it, so what is shown while painting is exactly what the release writes), or the whole stroke
// into a layer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/document.h"
#include "engine/stroke.h"
#include "engine/tile.h"

namespace ivelorn {

// Paints or erases the stroke into one tile of premultiplied RGBA8 pixels (TILE_PIXELS * 4 bytes)
// in place. Only reads the stroke: safe to call from several pool threads at once.
void apply_stroke_tile(const Stroke& stroke, int32_t tx, int32_t ty, uint8_t* pixels);

// Writes the stroke into the layer and returns every key of its coverage map.
std::vector<TileKey> commit_stroke(const Stroke& stroke, Layer& layer);

}  // namespace ivelorn
