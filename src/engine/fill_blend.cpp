#include "engine/fill_blend.h"

#include <algorithm>

#include "engine/numeric.h"

namespace ivelorn {

FillBlend fill_blend_new(Document& doc, uint32_t colour) {
    FillBlend b;
    b.layer = &doc.layers[doc.active];
    b.selection = doc.selection ? &*doc.selection : nullptr;
    b.colour[0] = uint8_t(colour);
    b.colour[1] = uint8_t(colour >> 8);
    b.colour[2] = uint8_t(colour >> 16);
    b.width = doc.width;
    return b;
}

void fill_blend_row(FillBlend& blend, int32_t y, int32_t x0, std::span<const uint8_t> q) {
    Layer& layer = *blend.layer;
    const int64_t end = std::min<int64_t>(int64_t{x0} + int64_t(q.size()), blend.width);
    const int32_t ty = y >> TILE_SHIFT;
    // One tile at a time: the selection and layer tiles are looked up once per piece of row.
    for (int64_t start = std::max(x0, 0); start < end;) {
        const auto x = int32_t(start);
        const int32_t tx = x >> TILE_SHIFT;
        const int64_t stop = std::min<int64_t>(end, int64_t{tx + 1} * TILE_SIZE);
        const uint8_t* qs = q.data() + (x - x0);
        const size_t n = size_t(stop - start);
        start = stop;
        if (std::all_of(qs, qs + n, [](uint8_t v) { return v == 0; })) continue;
        const MaskTile* sel = nullptr;
        if (blend.selection) {
            sel = tile_get(*blend.selection, {tx, ty});
            if (!sel) continue;
        }
        if (layer.alpha_lock && !layer.tiles.contains({tx, ty})) continue;
        Tile* tile = nullptr;
        for (size_t i = 0; i < n; ++i) {
            uint32_t cover = qs[i];
            const size_t at = tile_index(x + int32_t(i), y);
            if (sel) cover = mul_div_255(cover * sel->v[at]);
            if (cover == 0) continue;
            if (!tile) tile = &layer_tile_mut(layer, tx, ty);
            const uint32_t rest = 255 - cover;
            uint8_t* px = &tile->px[at * 4];
            const uint32_t a = px[3];
            for (int c = 0; c < 3; ++c) {
                const uint32_t paint =
                    layer.alpha_lock ? premultiply(blend.colour[c], uint8_t(a)) : blend.colour[c];
                px[c] = uint8_t(mul_div_255(cover * paint + px[c] * rest));
            }
            if (!layer.alpha_lock) px[3] = uint8_t(mul_div_255(cover * 255 + a * rest));
        }
        if (tile) blend.touched.insert({tx, ty});
    }
}

std::vector<TileKey> fill_blend_keys(const FillBlend& blend) {
    return {blend.touched.begin(), blend.touched.end()};
}

}  // namespace ivelorn
