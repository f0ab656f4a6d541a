/*
 * Reduces tiled pictures by a whole factor s, averaging s x s blocks byte by byte with rounding.
 * The shrunk_tile overloads share one template and build a single tile of the reduced picture,
 * counting only pixels inside the canvas. shrink_tiles instead fills a flat four-byte-per-pixel
 * buffer for a chosen region, working on its rows in parallel. In both, a missing source tile
 * leaves zeros.
 */
#include "app/workspace/shrink_tiles.h"

#include <algorithm>

#include "engine/parallel.h"

namespace ivelorn {
namespace {

// These overloads give shrink one way to reach the bytes of either tile type.
uint8_t* bytes_of(Tile& t) {
    return t.px.data();
}
const uint8_t* bytes_of(const Tile& t) {
    return t.px.data();
}
uint8_t* bytes_of(MaskTile& t) {
    return t.v.data();
}
const uint8_t* bytes_of(const MaskTile& t) {
    return t.v.data();
}

// C bytes a pixel. Each source tile fills its (256 / s)-square part of the result: its rows are
// summed s at a time into one row of column sums (a plain add the compiler vectorises), and each
// block's s columns of that row then make one pixel.
template <class T, int C>
Shared<T> shrink(const TileMap<T>& tiles, TileKey key, int32_t s, uint32_t width, uint32_t height) {
    // At full size the source tile itself is shared rather than copied; a missing one gives an
    // empty result.
    if (s == 1) {
        const auto it = tiles.find(key);
        return it == tiles.end() ? Shared<T>() : it->second;
    }
    // s must divide the tile size, or the parts would not fill the result tile.
    const int32_t part = TILE_SIZE / s;
    Shared<T> out;
    uint8_t* dst = nullptr;
    uint32_t sums[TILE_SIZE * C];
    for (int32_t j = 0; j < s; ++j) {
        for (int32_t i = 0; i < s; ++i) {
            // With s = 4, result tile (1, 0) draws on source tiles 4 to 7 across and 0 to 3 down.
            const TileKey from{key.tx * s + i, key.ty * s + j};
            const T* src = tile_get(tiles, from);
            if (!src) continue;
            // The result is created at the first source tile found, so an area without tiles stays
            // empty.
            if (!out) {
                out = Shared<T>::zeroed();
                dst = bytes_of(out.make_mut());
            }
            // The columns of this tile inside the canvas: at width 300, tile 1 has 300 - 256 = 44.
            // A tile wholly outside gets 0.
            const auto cols =
                int32_t(std::clamp<int64_t>(width - int64_t{from.tx} * TILE_SIZE, 0, TILE_SIZE));
            const auto rows =
                int32_t(std::clamp<int64_t>(height - int64_t{from.ty} * TILE_SIZE, 0, TILE_SIZE));
            const uint8_t* px = bytes_of(*src);
            for (int32_t oy = 0; oy * s < rows; ++oy) {
                // Blocks at the canvas edge are cut short and divided by their real pixel count,
                // so the outside does not dilute them. With 44 columns and s = 8, the last block
                // has 4.
                const int32_t ny = std::min(s, rows - oy * s);
                std::fill_n(sums, cols * C, 0u);
                for (int32_t dy = 0; dy < ny; ++dy) {
                    const uint8_t* row = px + size_t(oy * s + dy) * TILE_SIZE * C;
                    for (int32_t k = 0; k < cols * C; ++k) sums[k] += row[k];
                }
                // Source tile (i, j) writes from (i x part, j x part): with s = 4, j = 2 and oy =
                // 3 the row is 2 x 64 + 3 = 131.
                uint8_t* o = dst + (size_t(j * part + oy) * TILE_SIZE + size_t(i * part)) * C;
                for (int32_t ox = 0; ox * s < cols; ++ox) {
                    const int32_t nx = std::min(s, cols - ox * s);
                    const auto n = uint32_t(nx * ny);
                    for (int c = 0; c < C; ++c) {
                        uint32_t sum = 0;
                        for (int32_t dx = 0; dx < nx; ++dx) sum += sums[(ox * s + dx) * C + c];
                        // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3. The
                        // result cannot exceed 255.
                        o[ox * C + c] = uint8_t((sum + n / 2) / n);
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace

Shared<Tile> shrunk_tile(const TileMap<Tile>& tiles, TileKey key, int32_t s, uint32_t width,
                         uint32_t height) {
    return shrink<Tile, 4>(tiles, key, s, width, height);
}

Shared<MaskTile> shrunk_tile(const TileMap<MaskTile>& tiles, TileKey key, int32_t s, uint32_t width,
                             uint32_t height) {
    return shrink<MaskTile, 1>(tiles, key, s, width, height);
}

// Each block is read from the one tile holding its top-left pixel, so x0 and y0 must be multiples
// of s, and s must divide the tile size. Blocks are always divided by the full s x s.
std::vector<uint8_t> shrink_tiles(const TileMap<Tile>& tiles, int32_t x0, int32_t y0, int32_t s,
                                  uint32_t sw, uint32_t sh) {
    std::vector<uint8_t> out(size_t{sw} * sh * 4);
    const auto n = uint32_t(s * s);
    // Each index writes only its own output row and the tiles are only read, so the rows need no
    // locking.
    parallel_for_each_index(sh, [&](size_t sy) {
        const int32_t by = y0 + int32_t(sy) * s;
        for (uint32_t sx = 0; sx < sw; ++sx) {
            const int32_t bx = x0 + int32_t(sx) * s;
            const Tile* t = tile_get(tiles, tile_key_of(bx, by));
            if (!t) continue;
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int32_t dy = 0; dy < s; ++dy) {
                const uint8_t* row = &t->px[tile_index(bx, by + dy) * 4];
                // The four channels are interleaved, so the low two bits of i select the channel.
                for (int32_t i = 0; i < s * 4; ++i) sum[i & 3] += row[i];
            }
            uint8_t* o = &out[(sy * sw + sx) * 4];
            for (int c = 0; c < 4; ++c) o[c] = uint8_t((sum[c] + n / 2) / n);
        }
    });
    return out;
}

}  // namespace ivelorn
