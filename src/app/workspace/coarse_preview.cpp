// A quick, coarse picture of a blur or sharpen for the preview while a slider is dragged: the
// layer's content is averaged down by the shrink factor, filtered with the reach shrunk alike,
// and spread back over the tiles with bilinear taps. The exact filter follows when the slider is
// let go. Nothing here holds a full-size dense copy: shrinking reads the tiles, growing writes
// them, one tile per task on the pool.
#include <algorithm>
#include <cmath>

#include "app/workspace/adjustments.h"
#include "app/workspace/shrink_tiles.h"
#include "engine/bounds.h"
#include "engine/filter.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

// Below this many pixels the exact filter is quick enough on its own.
constexpr int64_t COARSE_MIN_PIXELS = 1024 * 1024;

// How far the filter reaches, in pixels, so that the region keeps what spreads out of the content.
float filter_reach(const FilterParams& p) {
    switch (p.kind) {
        case FilterKind::GaussianBlur:
            return 3.0f * p.p0;
        case FilterKind::MotionBlur:
            return p.p0;
        case FilterKind::Sharpen:
            return 3.0f * p.p1;
        case FilterKind::Noise:
        case FilterKind::HueSaturationBrightness:
            break;
    }
    return 0.0f;
}

// The same filter at 1 / shrink of the size.
FilterParams shrunk(FilterParams p, float shrink) {
    if (p.kind == FilterKind::Sharpen) {
        p.p1 = std::max(p.p1 / shrink, 0.5f);
    } else {
        p.p0 /= shrink;
    }
    return p;
}

struct Region {
    int32_t x0, y0, x1, y1;  // canvas pixels, ends exclusive; x0 and y0 multiples of the shrink
};

// The small picture spread back over the region's pixels of the tile at `key` (a copy of the old
// tile, or a new one): bilinear taps between the centres of the small pixels.
Shared<Tile> grown_tile(const TileMap<Tile>& old, TileKey key, const std::vector<uint8_t>& small,
                        uint32_t sw, uint32_t sh, Region r, int32_t s) {
    const Tile* before = tile_get(old, key);
    Shared<Tile> tile = before ? Shared<Tile>::copy_of(*before) : Shared<Tile>::zeroed();
    Tile& t = tile.make_mut();
    const int32_t tx0 = key.tx * TILE_SIZE, ty0 = key.ty * TILE_SIZE;
    const int32_t x0 = std::max(r.x0, tx0), x1 = std::min(r.x1, tx0 + TILE_SIZE);
    const int32_t y0 = std::max(r.y0, ty0), y1 = std::min(r.y1, ty0 + TILE_SIZE);
    const float inv = 1.0f / float(s);
    for (int32_t y = y0; y < y1; ++y) {
        const float v = std::clamp((float(y - r.y0) + 0.5f) * inv - 0.5f, 0.0f, float(sh - 1));
        const auto j0 = uint32_t(v);
        const uint32_t j1 = std::min(j0 + 1, sh - 1);
        const float fy = v - float(j0);
        for (int32_t x = x0; x < x1; ++x) {
            const float u = std::clamp((float(x - r.x0) + 0.5f) * inv - 0.5f, 0.0f, float(sw - 1));
            const auto i0 = uint32_t(u);
            const uint32_t i1 = std::min(i0 + 1, sw - 1);
            const float fx = u - float(i0);
            const uint8_t* a = &small[(size_t{j0} * sw + i0) * 4];
            const uint8_t* b = &small[(size_t{j0} * sw + i1) * 4];
            const uint8_t* c = &small[(size_t{j1} * sw + i0) * 4];
            const uint8_t* d = &small[(size_t{j1} * sw + i1) * 4];
            uint8_t* o = &t.px[tile_index(x, y) * 4];
            for (int k = 0; k < 4; ++k) {
                const float top = float(a[k]) + (float(b[k]) - float(a[k])) * fx;
                const float bottom = float(c[k]) + (float(d[k]) - float(c[k])) * fx;
                o[k] = uint8_t(top + (bottom - top) * fy + 0.5f);
            }
        }
    }
    return tile;
}

}  // namespace

bool coarse_preview_helps(const TileMap<Tile>& tiles, const FilterParams& p) {
    const float reach = filter_reach(p);
    // Counted in tiles: the main thread asks, and scanning the pixels would cost a frame.
    return reach > 0.0f && std::isfinite(reach) &&
           int64_t(tiles.size()) * int64_t(TILE_PIXELS) >= COARSE_MIN_PIXELS;
}

TileMap<Tile> coarse_filter(const Layer& layer, const FilterParams& p, uint32_t w, uint32_t h,
                            uint32_t shrink) {
    const std::optional<Rect> b = layer_content_bounds(layer.tiles);
    if (!b || shrink < 2 || shrink > 256 || 256 % shrink != 0) return layer.tiles;
    const auto s = int32_t(shrink);
    const auto reach = int32_t(std::ceil(std::min(filter_reach(p), 4096.0f))) + 2;
    Region r{align_down(std::max(b->x0 - reach, 0), s), align_down(std::max(b->y0 - reach, 0), s),
             int32_t(std::min<int64_t>(int64_t{b->x1} + reach, w)),
             int32_t(std::min<int64_t>(int64_t{b->y1} + reach, h))};
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return layer.tiles;
    const auto sw = uint32_t((r.x1 - r.x0 + s - 1) / s), sh = uint32_t((r.y1 - r.y0 + s - 1) / s);

    // The small picture as a layer of its own, filtered, and read back.
    const std::vector<uint8_t> down = shrink_tiles(layer.tiles, r.x0, r.y0, s, sw, sh);
    Layer small;
    for (uint32_t y = 0; y < sh; ++y) {
        for (uint32_t x = 0; x < sw;) {
            const uint32_t run = std::min<uint32_t>(sw - x, TILE_SIZE - (x & 255));
            Tile& t = tile_mut(small.tiles, tile_key_of(int32_t(x), int32_t(y)));
            std::copy_n(&down[(size_t{y} * sw + x) * 4], size_t{run} * 4,
                        &t.px[tile_index(int32_t(x), int32_t(y)) * 4]);
            x += run;
        }
    }
    const TileMap<Tile> filtered = apply_filter(small, shrunk(p, float(s)), std::nullopt, sw, sh);
    const std::vector<uint8_t> up = crop_layer_region(filtered, 0, 0, sw, sh);

    std::vector<TileKey> keys;
    for (int32_t ty = r.y0 >> TILE_SHIFT; ty <= (r.y1 - 1) >> TILE_SHIFT; ++ty) {
        for (int32_t tx = r.x0 >> TILE_SHIFT; tx <= (r.x1 - 1) >> TILE_SHIFT; ++tx) {
            keys.push_back({tx, ty});
        }
    }
    std::vector<Shared<Tile>> grown(keys.size());
    parallel_for_each_index(keys.size(), [&](size_t i) {
        grown[i] = grown_tile(layer.tiles, keys[i], up, sw, sh, r, s);
    });
    TileMap<Tile> out = layer.tiles;
    for (size_t i = 0; i < keys.size(); ++i) out[keys[i]] = std::move(grown[i]);
    return out;
}

}  // namespace ivelorn
