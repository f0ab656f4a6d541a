/*
 * Computes a filtered copy of a layer's tile map and leaves the layer itself as it was.
 * apply_filter grows the content bounds by the filter's reach, cuts that target box to the
 * selection and the canvas, and copies it with a further margin into one flat RGBA buffer. The
 * filter runs over that whole buffer; then each tile under the target box is blended on its own
 * from the filtered and unfiltered buffers, weighted by the selection. Parameters that change
 * nothing return the tiles early, before any buffer is made.
 */
#include "engine/filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/blur.h"
#include "engine/bounds.h"
#include "engine/numeric.h"
#include "engine/parallel.h"
#include "engine/pixel_filters.h"

namespace ivelorn {
namespace {

// Rectangles here are 64-bit: a margin from an absurd parameter may be near the 32-bit limit.
struct Box {
    // Half-open: x1 and y1 lie one past the last column and row, so x0 >= x1 means empty.
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = 0;
    int64_t y1 = 0;
};

// How far the filter reaches beyond a pixel, plus two pixels of slack.
int64_t filter_margin(const FilterParams& p) {
    // The cast saturates at the 32-bit limit before widening, so the + 2 cannot overflow. A
    // Gaussian blur with p0 = 10 reaches ceil(15) + 2 = 17 pixels.
    auto reach = [](float v) { return int64_t{sat_cast<int32_t>(std::ceil(v))} + 2; };
    switch (p.kind) {
        case FilterKind::GaussianBlur:
            return reach(1.5f * p.p0);
        case FilterKind::MotionBlur:
            return reach(p.p0);
        case FilterKind::Sharpen:
            return reach(1.5f * p.p1);
        default:
            return 0;
    }
}

// Expects f to arrive as a copy of o: some filters work on f in place, motion blur replaces it
// from o. o must stay unfiltered, because blend_tile mixes it back in.
void run_filter(const FilterParams& p, std::vector<uint8_t>& f, const std::vector<uint8_t>& o,
                uint32_t w, uint32_t h, int32_t ox, int32_t oy) {
    switch (p.kind) {
        case FilterKind::GaussianBlur:
            gaussian_blur(f, w, h, p.p0);
            return;
        case FilterKind::MotionBlur:
            f = motion_blur(o, w, h, p.p0, p.p1);
            return;
        case FilterKind::Sharpen: {
            // gaussian_blur overwrites its buffer, so it gets a copy; f must still hold the
            // unblurred pixels when sharpen_rows takes both.
            std::vector<uint8_t> blurred = o;
            gaussian_blur(blurred, w, h, p.p1);
            sharpen_rows(f, blurred, p.p0);
            return;
        }
        case FilterKind::Noise:
            noise_rows(f, w, ox, oy, p.flag, p.p0);
            return;
        case FilterKind::HueSaturationBrightness:
            hsb_adjust_rows(f, p.p0, p.p1, p.p2, p.p3, p.p4, p.flag);
            return;
    }
}

// Selection coverage at a canvas pixel: 255 without a selection, 0 where it has no tile.
uint8_t coverage_at(const std::optional<TileMap<MaskTile>>& selection, int32_t x, int32_t y) {
    if (!selection) return 255;
    const MaskTile* m = tile_get(*selection, tile_key_of(x, y));
    return m ? m->v[tile_index(x, y)] : 0;
}

bool any_alpha(const Tile& t) {
    for (size_t i = 0; i < TILE_PIXELS; ++i) {
        if (t.px[i * 4 + 3] != 0) return true;
    }
    return false;
}

// One destination tile of the blend: the new tile, or an empty handle when it ends up fully
// transparent.
Shared<Tile> blend_tile(const TileMap<Tile>& tiles, TileKey key, const Box& t, const Box& s,
                        uint32_t sw, const std::vector<uint8_t>& f, const std::vector<uint8_t>& o,
                        const std::optional<TileMap<MaskTile>>& selection) {
    // A map of its own, so that the copy is written through tile_mut like every other tile.
    TileMap<Tile> one;
    if (auto it = tiles.find(key); it != tiles.end()) one.emplace(key, it->second);
    Tile& dst = tile_mut(one, key);
    // Only the part of the tile inside the target box is visited; pixels outside it keep their old
    // values.
    const int64_t x0 = std::max<int64_t>(t.x0, int64_t{key.tx} * TILE_SIZE);
    const int64_t x1 = std::min<int64_t>(t.x1, int64_t{key.tx} * TILE_SIZE + TILE_SIZE);
    const int64_t y0 = std::max<int64_t>(t.y0, int64_t{key.ty} * TILE_SIZE);
    const int64_t y1 = std::min<int64_t>(t.y1, int64_t{key.ty} * TILE_SIZE + TILE_SIZE);
    bool written_alpha = false;
    for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) {
            const auto cx = static_cast<int32_t>(x);
            const auto cy = static_cast<int32_t>(y);
            const uint32_t c = coverage_at(selection, cx, cy);
            if (c == 0) continue;
            // The buffer starts at the source box's corner, not the target's. With s at (90, 40)
            // and sw = 200, pixel (100, 42) is at (2 * 200 + 10) * 4 = 1640.
            const size_t src = (size_t(y - s.y0) * sw + size_t(x - s.x0)) * 4;
            uint8_t* px = &dst.px[tile_index(cx, cy) * 4];
            for (int ch = 0; ch < 4; ++ch) {
                // Rounded mix: c = 255 gives f exactly, and c = 128 with f = 200, o = 100 gives
                // (25600 + 12700 + 127) / 255 = 150.
                px[ch] =
                    static_cast<uint8_t>((f[src + ch] * c + o[src + ch] * (255 - c) + 127) / 255);
            }
            written_alpha |= px[3] != 0;
        }
    }
    // The full scan is needed only when no visible pixel was written: pixels skipped by the
    // selection or outside the box may still have alpha.
    if (!written_alpha && !any_alpha(dst)) return {};
    return one.begin()->second;
}

}  // namespace

// Compares only the parameters run_filter passes on for that kind, so two Gaussian blurs that
// differ only in p1 are equal.
bool filter_params_equal(const FilterParams& a, const FilterParams& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case FilterKind::GaussianBlur:
            return a.p0 == b.p0;
        case FilterKind::MotionBlur:
        case FilterKind::Sharpen:
            return a.p0 == b.p0 && a.p1 == b.p1;
        case FilterKind::Noise:
            return a.p0 == b.p0 && a.flag == b.flag;
        case FilterKind::HueSaturationBrightness:
            return a.p0 == b.p0 && a.p1 == b.p1 && a.p2 == b.p2 && a.p3 == b.p3 && a.p4 == b.p4 &&
                   a.flag == b.flag;
    }
    return false;
}

bool filter_changes_nothing(const FilterParams& p) {
    switch (p.kind) {
        case FilterKind::GaussianBlur:
            return p.p0 < 0.5f;
        case FilterKind::MotionBlur:
            return p.p0 < 1.0f;
        case FilterKind::Sharpen:
        case FilterKind::Noise:
            return p.p0 <= 0.0f;
        case FilterKind::HueSaturationBrightness:
            return p.p0 == 0.0f && p.p1 == 0.0f && p.p2 == 0.0f && p.p3 == 0.0f && p.p4 == 0.0f &&
                   !p.flag;
    }
    // A kind outside the enum counts as changing nothing, so apply_filter returns before it
    // reaches run_filter.
    return true;
}

// Returns w * h RGBA pixels, row by row; places without a tile stay zero, that is, transparent.
std::vector<uint8_t> crop_layer_region(const TileMap<Tile>& tiles, int32_t x, int32_t y, uint32_t w,
                                       uint32_t h) {
    std::vector<uint8_t> out(size_t{w} * h * 4);
    const int64_t rx1 = int64_t{x} + w;
    const int64_t ry1 = int64_t{y} + h;
    for (const auto& [key, tile] : tiles) {
        const int64_t tx0 = int64_t{key.tx} * TILE_SIZE;
        const int64_t ty0 = int64_t{key.ty} * TILE_SIZE;
        const int64_t x0 = std::max<int64_t>(x, tx0);
        const int64_t x1 = std::min<int64_t>(rx1, tx0 + TILE_SIZE);
        const int64_t y0 = std::max<int64_t>(y, ty0);
        const int64_t y1 = std::min<int64_t>(ry1, ty0 + TILE_SIZE);
        // Must come before the copy: a negative width would turn into a huge size_t.
        if (x0 >= x1 || y0 >= y1) continue;
        for (int64_t row = y0; row < y1; ++row) {
            const uint8_t* src = &tile->px[(size_t(row - ty0) * TILE_SIZE + size_t(x0 - tx0)) * 4];
            uint8_t* dst = &out[(size_t(row - y) * w + size_t(x0 - x)) * 4];
            std::memcpy(dst, src, size_t(x1 - x0) * 4);
        }
    }
    return out;
}

TileMap<Tile> apply_filter(const Layer& layer, const FilterParams& params,
                           const std::optional<TileMap<MaskTile>>& selection, uint32_t width,
                           uint32_t height) {
    TileMap<Tile> result = layer.tiles;
    if (filter_changes_nothing(params)) return result;
    const std::optional<Rect> content = layer_content_bounds(layer.tiles);
    if (!content) return result;
    const int64_t h = filter_margin(params);
    // Grown because a blur also colours transparent pixels around the content.
    Box t{content->x0 - h, content->y0 - h, content->x1 + h, content->y1 + h};
    if (selection) {
        const std::optional<Rect> sb = selection_bounds(*selection);
        if (!sb) return result;
        // Only the target is cut to the selection; the source box below may reach past it, so
        // unselected neighbours still feed the filter.
        t = {std::max<int64_t>(t.x0, sb->x0), std::max<int64_t>(t.y0, sb->y0),
             std::min<int64_t>(t.x1, sb->x1), std::min<int64_t>(t.y1, sb->y1)};
    }
    t = {std::max<int64_t>(t.x0, 0), std::max<int64_t>(t.y0, 0), std::min<int64_t>(t.x1, width),
         std::min<int64_t>(t.y1, height)};
    if (t.x0 >= t.x1 || t.y0 >= t.y1) return result;
    // With h = 17, a target starting at column 100 reads from column 83; one starting at 5 reads
    // from 0.
    const Box s{std::max<int64_t>(t.x0 - h, 0), std::max<int64_t>(t.y0 - h, 0),
                std::min<int64_t>(t.x1 + h, width), std::min<int64_t>(t.y1 + h, height)};
    const auto sw = static_cast<uint32_t>(s.x1 - s.x0);
    const auto sh = static_cast<uint32_t>(s.y1 - s.y0);
    const auto sx = static_cast<int32_t>(s.x0);
    const auto sy = static_cast<int32_t>(s.y0);
    const std::vector<uint8_t> o = crop_layer_region(layer.tiles, sx, sy, sw, sh);
    std::vector<uint8_t> f = o;
    run_filter(params, f, o, sw, sh, sx, sy);

    std::vector<TileKey> keys;
    // The - 1 keeps a box that ends exactly on a tile border from taking in the next tile.
    for (int64_t ty = t.y0 >> TILE_SHIFT; ty <= (t.y1 - 1) >> TILE_SHIFT; ++ty) {
        for (int64_t tx = t.x0 >> TILE_SHIFT; tx <= (t.x1 - 1) >> TILE_SHIFT; ++tx) {
            keys.push_back({static_cast<int32_t>(tx), static_cast<int32_t>(ty)});
        }
    }
    // Results come back in the order of keys, which the loop below relies on to pair them. The
    // tasks only read the shared buffers and tiles; result is changed afterwards, on the calling
    // thread.
    const std::vector<Shared<Tile>> blended = parallel_map_ordered(
        keys, [&](TileKey key) { return blend_tile(layer.tiles, key, t, s, sw, f, o, selection); });
    for (size_t i = 0; i < keys.size(); ++i) {
        if (blended[i]) {
            result[keys[i]] = blended[i];
        } else {
            // A tile left fully transparent is removed from the map, not stored blank.
            result.erase(keys[i]);
        }
    }
    return result;
}

}  // namespace ivelorn
