#include "engine/gradient.h"

#include <algorithm>
#include <cmath>

#include "engine/fill_blend.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {

GradientParams gradient_params(bool radial, Vec2 start, Vec2 end) {
    GradientParams p;
    p.radial = radial;
    p.start = start;
    p.delta = {end.x - start.x, end.y - start.y};
    p.squared_length = std::max(p.delta.x * p.delta.x + p.delta.y * p.delta.y, 0.001f);
    p.length = std::sqrt(p.squared_length);
    return p;
}

std::vector<std::pair<TileKey, Shared<CoverageTile>>> gradient_mask_tiles(
    const std::vector<TileKey>& keys, const GradientParams& p) {
    return parallel_map_ordered(keys, [&](TileKey k) {
        TileMap<CoverageTile> one;
        CoverageTile& t = tile_mut(one, k);
        for (int32_t l = 0; l < TILE_SIZE; ++l) {
            const float py = float(k.ty * TILE_SIZE + l) + 0.5f - p.start.y;
            for (int32_t i = 0; i < TILE_SIZE; ++i) {
                const float px = float(k.tx * TILE_SIZE + i) + 0.5f - p.start.x;
                const float t_ = p.radial ? std::hypot(px, py) / p.length
                                          : (px * p.delta.x + py * p.delta.y) / p.squared_length;
                const float v = std::min(1.0f, std::max(0.0f, t_));
                const float cover = (1.0f - (3.0f - 2.0f * v) * (v * v)) * 65535.0f;
                t.v[size_t(l) * 256 + size_t(i)] =
                    uint16_t(std::clamp(sat_cast<int32_t>(cover), 0, 65535));
            }
        }
        return std::pair{k, std::move(one.begin()->second)};
    });
}

std::vector<TileKey> fill_selection(Document& doc, uint32_t colour) {
    FillBlend blend = fill_blend_new(doc, colour);
    const std::vector<uint8_t> full(doc.width, 255);
    for (uint32_t y = 0; y < doc.height; ++y) fill_blend_row(blend, int32_t(y), 0, full);
    return fill_blend_keys(blend);
}

}  // namespace ivelorn
