#include "app/workspace/shrink_tiles.h"

#include "engine/parallel.h"

namespace ivelorn {

std::vector<uint8_t> shrink_tiles(const TileMap<Tile>& tiles, int32_t x0, int32_t y0, int32_t s,
                                  uint32_t sw, uint32_t sh) {
    std::vector<uint8_t> out(size_t{sw} * sh * 4);
    const auto n = uint32_t(s * s);
    parallel_for_each_index(sh, [&](size_t sy) {
        const int32_t by = y0 + int32_t(sy) * s;
        for (uint32_t sx = 0; sx < sw; ++sx) {
            const int32_t bx = x0 + int32_t(sx) * s;
            const Tile* t = tile_get(tiles, tile_key_of(bx, by));
            if (!t) continue;
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int32_t dy = 0; dy < s; ++dy) {
                const uint8_t* row = &t->px[tile_index(bx, by + dy) * 4];
                for (int32_t i = 0; i < s * 4; ++i) sum[i & 3] += row[i];
            }
            uint8_t* o = &out[(sy * sw + sx) * 4];
            for (int c = 0; c < 4; ++c) o[c] = uint8_t((sum[c] + n / 2) / n);
        }
    });
    return out;
}

}  // namespace ivelorn
