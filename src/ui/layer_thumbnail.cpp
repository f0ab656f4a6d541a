/*
 * Shrinks a layer to a small preview and tells whether two tile maps still share their tiles. The
 * preview's size and its sampling step both come from the canvas's long side, which keeps the
 * proportions.
 */
#include "ui/layer_thumbnail.h"

#include <algorithm>
#include <cstring>

namespace ivelorn {

ThumbnailSize thumbnail_size(uint32_t w, uint32_t h) {
    const double s = double(THUMBNAIL_SIDE) / double(std::max({w, h, 1u}));
    // The long side is 64 exactly, whatever w x (64 / w) rounds to.
    const auto side = [&](uint32_t v) {
        if (v >= std::max(w, h)) return THUMBNAIL_SIDE;
        // A 1000 x 10 canvas gives 10 * 0.064 = 0.64, which truncates to 0 and is raised to 1.
        return std::max<uint32_t>(1, uint32_t(double(v) * s));
    };
    return {side(w), side(h)};
}

std::vector<uint8_t> layer_thumbnail(const Document& doc, size_t layer) {
    const ThumbnailSize t = thumbnail_size(doc.width, doc.height);
    const double step = double(std::max({doc.width, doc.height, 1u})) / double(THUMBNAIL_SIDE);
    std::vector<uint8_t> out(size_t(t.width) * t.height * 4);
    for (uint32_t y = 0; y < t.height; ++y) {
        // Samples at the middle of each thumbnail pixel. The min matters for thin canvases: at
        // 1000 x 2 the step is 15.625, so the single row lands at 7.8 and is held to row 1.
        const auto sy = int32_t(std::min<double>((y + 0.5) * step, doc.height - 1));
        for (uint32_t x = 0; x < t.width; ++x) {
            const auto sx = int32_t(std::min<double>((x + 0.5) * step, doc.width - 1));
            const uint32_t p = layer_pixel(doc, layer, sx, sy);
            std::memcpy(&out[(size_t(y) * t.width + x) * 4], &p, 4);
        }
    }
    return out;
}

bool same_tiles(const TileMap<Tile>& a, const TileMap<Tile>& b) {
    if (a.size() != b.size()) return false;
    // With equal sizes, finding each key of a in b also rules out extra keys in b. Tiles are
    // compared by address, so no pixels are read.
    for (const auto& [key, tile] : a) {
        const auto it = b.find(key);
        if (it == b.end() || it->second.get() != tile.get()) return false;
    }
    return true;
}

}  // namespace ivelorn
