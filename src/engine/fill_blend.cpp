#include "engine/fill_blend.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

// The coverage of pixel i of a piece of row after the selection's weight; 0 paints nothing.
uint32_t weighted(const uint8_t* qs, const MaskTile* sel, size_t at, size_t i) {
    const uint32_t cover = qs[i];
    return sel ? mul_div_255(cover * sel->v[at + i]) : cover;
}

// Whether any of the n pixels from tile index `at` gets a coverage above 0.
bool paints_any(const uint8_t* qs, const MaskTile* sel, size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (weighted(qs, sel, at, i) != 0) return true;
    }
    return false;
}

using V16 = uint8_t __attribute__((vector_size(16)));

// Sixteen pixels at `row` given only coverages of 0 and 255 by qs, without a selection or alpha
// lock: `solid` (four copies of the colour with alpha 255) where 255, the pixel where 0. False,
// with nothing written, when another coverage is among them.
bool paint_solid_16(uint8_t* row, const uint8_t* qs, V16 solid) {
    V16 q;
    std::memcpy(&q, qs, sizeof q);
    uint64_t other[2];
    const V16 odd = (q + 1) & 0xFE;  // 0 for coverages 0 and 255
    std::memcpy(other, &odd, sizeof other);
    if ((other[0] | other[1]) != 0) return false;
    // Each coverage byte spread over its pixel's four bytes, by two rounds of unpacking (the
    // baseline instruction set has no byte shuffle).
    using V8 = uint16_t __attribute__((vector_size(16)));
    const auto lo =
        (V8)__builtin_shufflevector(q, q, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const auto hi = (V8)__builtin_shufflevector(q, q, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
                                                14, 14, 15, 15);
    const V16 lanes[4] = {(V16)__builtin_shufflevector(lo, lo, 0, 0, 1, 1, 2, 2, 3, 3),
                          (V16)__builtin_shufflevector(lo, lo, 4, 4, 5, 5, 6, 6, 7, 7),
                          (V16)__builtin_shufflevector(hi, hi, 0, 0, 1, 1, 2, 2, 3, 3),
                          (V16)__builtin_shufflevector(hi, hi, 4, 4, 5, 5, 6, 6, 7, 7)};
    for (int p = 0; p < 4; ++p) {
        V16 px;
        std::memcpy(&px, row + 16 * p, sizeof px);
        px = (px & ~lanes[p]) | (solid & lanes[p]);
        std::memcpy(row + 16 * p, &px, sizeof px);
    }
    return true;
}

// Paints pixels [i, end) of a row piece with the coverages qs, one at a time.
void paint_pixels(const FillBlend& blend, bool alpha_lock, uint8_t* row, const MaskTile* sel,
                  size_t at, const uint8_t* qs, size_t i, size_t end) {
    for (; i < end; ++i) {
        const uint32_t cover = weighted(qs, sel, at, i);
        if (cover == 0) continue;
        uint8_t* px = row + i * 4;
        const uint32_t rest = 255 - cover;
        const uint32_t a = px[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t paint =
                alpha_lock ? premultiply(blend.colour[c], uint8_t(a)) : blend.colour[c];
            px[c] = uint8_t(mul_div_255(cover * paint + px[c] * rest));
        }
        if (!alpha_lock) px[3] = uint8_t(mul_div_255(cover * 255 + a * rest));
    }
}

// Paints n pixels of `tile` from tile index `at` (one row's piece) with the coverages qs.
void paint_piece(const FillBlend& blend, bool alpha_lock, Tile& tile, const MaskTile* sel,
                 size_t at, const uint8_t* qs, size_t n) {
    uint8_t* row = &tile.px[at * 4];
    if (sel || alpha_lock) return paint_pixels(blend, alpha_lock, row, sel, at, qs, 0, n);
    // Full coverage gives the colour itself, (255 * C + 0 * c + 127) / 255 = C, and alpha 255:
    // sixteen pixels at a time where only 0 and 255 occur.
    V16 solid;
    for (int k = 0; k < 16; ++k) solid[k] = k % 4 == 3 ? 255 : blend.colour[k % 4];
    for (size_t i = 0; i < n; i += 16) {
        if (i + 16 <= n && paint_solid_16(row + i * 4, qs + i, solid)) continue;
        paint_pixels(blend, false, row, nullptr, at, qs, i, std::min(n, i + 16));
    }
}

// The selection tile that weights tile k (null without a selection) and whether tile k may be
// painted at all: not where the selection has no tile, nor where an alpha-locked layer has none.
bool paintable(const FillBlend& blend, TileKey k, const MaskTile*& sel) {
    sel = nullptr;
    if (blend.selection) {
        sel = tile_get(*blend.selection, k);
        if (!sel) return false;
    }
    return !blend.layer->alpha_lock || blend.layer->tiles.contains(k);
}

}  // namespace

FillBlend fill_blend_new(Document& doc, uint32_t colour) {
    FillBlend b;
    b.layer = &doc.layers[doc.active];
    b.selection = doc.selection ? &*doc.selection : nullptr;
    b.colour[0] = uint8_t(colour);
    b.colour[1] = uint8_t(colour >> 8);
    b.colour[2] = uint8_t(colour >> 16);
    b.width = doc.width;
    b.height = doc.height;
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
        const MaskTile* sel = nullptr;
        const size_t at = tile_index(x, y);
        if (!paintable(blend, {tx, ty}, sel) || !paints_any(qs, sel, at, n)) continue;
        paint_piece(blend, layer.alpha_lock, layer_tile_mut(layer, tx, ty), sel, at, qs, n);
        blend.touched.insert({tx, ty});
    }
}

void fill_blend_canvas(FillBlend& blend, const FillCoverRow& cover) {
    Layer& layer = *blend.layer;
    const std::vector<TileKey> keys = canvas_tile_keys(blend.width, blend.height);
    // 1. The first row of each tile that paints a pixel (-1: none), on the pool.
    std::vector<int64_t> first_row(keys.size(), -1);
    std::vector<const MaskTile*> sels(keys.size());
    auto span_of = [&](TileKey k) {
        const int32_t x0 = k.tx * TILE_SIZE, y0 = k.ty * TILE_SIZE;
        const int32_t x1 = int32_t(std::min<int64_t>(blend.width, int64_t{x0} + TILE_SIZE));
        const int32_t y1 = int32_t(std::min<int64_t>(blend.height, int64_t{y0} + TILE_SIZE));
        return std::array<int32_t, 4>{x0, y0, x1, y1};
    };
    parallel_for_each_index(keys.size(), [&](size_t i) {
        const MaskTile*& sel = sels[i];
        if (!paintable(blend, keys[i], sel)) return;
        const auto [x0, y0, x1, y1] = span_of(keys[i]);
        uint8_t q[TILE_SIZE];
        for (int32_t y = y0; y < y1; ++y) {
            cover(y, x0, std::span<uint8_t>(q, size_t(x1 - x0)));
            if (paints_any(q, sel, tile_index(x0, y), size_t(x1 - x0))) {
                first_row[i] = y;
                return;
            }
        }
    });
    // 2. Those tiles in the order the rows meet them, made writable, then painted on the pool.
    std::vector<size_t> order;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (first_row[i] >= 0) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair{first_row[a], keys[a].tx} < std::pair{first_row[b], keys[b].tx};
    });
    std::vector<TileKey> painted;
    for (size_t i : order) painted.push_back(keys[i]);
    const std::vector<Tile*> tiles = layer_tiles_mut(layer, painted);
    parallel_for_each_index(order.size(), [&](size_t j) {
        const size_t i = order[j];
        const auto [x0, y0, x1, y1] = span_of(keys[i]);
        uint8_t q[TILE_SIZE];
        for (auto y = int32_t(first_row[i]); y < y1; ++y) {
            cover(y, x0, std::span<uint8_t>(q, size_t(x1 - x0)));
            paint_piece(blend, layer.alpha_lock, *tiles[j], sels[i], tile_index(x0, y), q,
                        size_t(x1 - x0));
        }
    });
    blend.touched.insert(painted.begin(), painted.end());
}

std::vector<TileKey> fill_blend_keys(const FillBlend& blend) {
    return {blend.touched.begin(), blend.touched.end()};
}

}  // namespace ivelorn
