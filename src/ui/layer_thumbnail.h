// Layer thumbnails: at most 64 pixels on the long side, sampled nearest from the layer's own
// premultiplied pixels (its opacity, blend mode and visibility are not applied).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/document.h"

namespace ivelorn {

inline constexpr uint32_t THUMBNAIL_SIDE = 64;

struct ThumbnailSize {
    uint32_t width = 1, height = 1;
    friend bool operator==(ThumbnailSize, ThumbnailSize) = default;
};

// The long side is 64, the short one scaled alike and truncated, at least 1.
ThumbnailSize thumbnail_size(uint32_t canvas_width, uint32_t canvas_height);

// Premultiplied RGBA8 pixels of the layer's thumbnail, row by row.
std::vector<uint8_t> layer_thumbnail(const Document& doc, size_t layer);

// Whether two tile maps hold the very same tiles at the same places. A thumbnail keeps the map it
// was made from (sharing its tiles), so every write into the layer since copies a tile first and
// shows here as a different tile.
bool same_tiles(const TileMap<Tile>& a, const TileMap<Tile>& b);

}  // namespace ivelorn
