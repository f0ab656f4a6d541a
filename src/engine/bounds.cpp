/*
 * Finds the tight rectangles around painted and around selected pixels by scanning tiles of 256 x
 * 256, and copies the selection's tiles into one canvas-sized array. Both bounds functions grow an
 * optional rectangle through widen, which stays empty until the first hit, so the order in which
 * the map yields its tiles does not matter. Pixel positions are formed in 64 bits as tile key
 * times 256 plus the offset inside the tile. Bounds are not clipped to the canvas and can be
 * negative; the mask is clipped.
 */
#include "engine/bounds.h"

#include <algorithm>
#include <cstring>

namespace ivelorn {
namespace {

// Widens `r` (or starts it) to hold [x0, x1) x [y0, y1); 64-bit inputs are saturated so that
// tiles far off the canvas cannot wrap.
void widen(std::optional<Rect>& r, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // For example, tx = 8388608 gives 2147483648, one past INT32_MAX, which becomes 2147483647
    // instead of turning negative.
    auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const Rect add{clamp32(x0), clamp32(y0), clamp32(x1), clamp32(y1)};
    // The first rectangle is taken whole: merging it with a default Rect would pull the origin
    // into the result.
    if (!r) {
        r = add;
        return;
    }
    r->x0 = std::min(r->x0, add.x0);
    r->y0 = std::min(r->y0, add.y0);
    r->x1 = std::max(r->x1, add.x1);
    r->y1 = std::max(r->y1, add.y1);
}

}  // namespace

std::optional<Rect> layer_content_bounds(const TileMap<Tile>& tiles) {
    std::optional<Rect> r;
    for (const auto& [key, tile] : tiles) {
        // The column limits start outside the tile, so the first row with content replaces both;
        // first_row stays -1 for a fully transparent tile.
        int first_row = -1, last_row = -1, first_col = 256, last_col = -1;
        for (int y = 0; y < 256; ++y) {
            const uint8_t* row = &tile->px[static_cast<size_t>(y) * 256 * 4];
            int lo = -1, hi = -1;
            for (int x = 0; x < 256; ++x) {
                if (row[x * 4 + 3] != 0) {
                    if (lo < 0) lo = x;
                    hi = x;
                }
            }
            if (lo < 0) continue;
            if (first_row < 0) first_row = y;
            last_row = y;
            first_col = std::min(first_col, lo);
            last_col = std::max(last_col, hi);
        }
        if (first_row < 0) continue;
        const int64_t bx = int64_t{key.tx} * 256, by = int64_t{key.ty} * 256;
        // The + 1 makes the far edges exclusive: with tx = -1 and content in columns 10 to 20, x
        // runs from -246 to -235.
        widen(r, bx + first_col, by + first_row, bx + last_col + 1, by + last_row + 1);
    }
    return r;
}

std::optional<Rect> selection_bounds(const TileMap<MaskTile>& selection) {
    std::optional<Rect> r;
    for (const auto& [key, tile] : selection) {
        const int64_t bx = int64_t{key.tx} * 256, by = int64_t{key.ty} * 256;
        for (int y = 0; y < 256; ++y) {
            const uint8_t* row = &tile->v[static_cast<size_t>(y) * 256];
            int lo = -1, hi = -1;
            for (int x = 0; x < 256; ++x) {
                if (row[x] != 0) {
                    if (lo < 0) lo = x;
                    hi = x;
                }
            }
            if (lo >= 0) widen(r, bx + lo, by + y, bx + hi + 1, by + y + 1);
        }
    }
    return r;
}

std::vector<uint8_t> selection_to_mask(const TileMap<MaskTile>& selection, uint32_t width,
                                       uint32_t height) {
    std::vector<uint8_t> mask(static_cast<size_t>(width) * height, 0);
    for (const auto& [key, tile] : selection) {
        const int64_t bx = int64_t{key.tx} * 256, by = int64_t{key.ty} * 256;
        // The part of the tile that lies on the canvas.
        const int64_t x0 = std::max<int64_t>(bx, 0), x1 = std::min<int64_t>(bx + 256, width);
        const int64_t y0 = std::max<int64_t>(by, 0), y1 = std::min<int64_t>(by + 256, height);
        // Without this skip, a tile right of the canvas would give a negative length, which
        // becomes huge once cast to size_t.
        if (x0 >= x1 || y0 >= y1) continue;
        for (int64_t y = y0; y < y1; ++y) {
            // The target index counts from the canvas corner, the source index from the tile's:
            // with width 300, tile tx = 1 copies 44 bytes a row.
            std::memcpy(&mask[static_cast<size_t>(y * width + x0)],
                        &tile->v[static_cast<size_t>((y - by) * 256 + (x0 - bx))],
                        static_cast<size_t>(x1 - x0));
        }
    }
    return mask;
}

}  // namespace ivelorn
