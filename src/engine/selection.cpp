/*
 * Builds, merges and reshapes the document's selection. Most operations flatten it to a mask of
 * one coverage byte per canvas pixel, change the bytes and pass them to set_selection_from_mask,
 * the one function here that stores or clears the selection; it cuts the mask back into 256 x 256
 * tiles. Growing and shrinking turn distances from chamfer_distance into coverage, and feathering
 * blurs the mask as floats. split_layer_by_selection stands apart: it leaves the document alone
 * and divides a layer tile by tile.
 */
#include "engine/selection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/blur.h"
#include "engine/bounds.h"
#include "engine/numeric.h"

namespace ivelorn {
namespace {

std::vector<uint8_t> dense_selection(const Document& doc) {
    if (!doc.selection) return std::vector<uint8_t>(size_t{doc.width} * doc.height, 0);
    return selection_to_mask(*doc.selection, doc.width, doc.height);
}

// The 3-4 chamfer distance (three per straight step, four per diagonal) of every pixel from the
// nearest pixel starting at 0, in two sweeps; neighbours off the canvas take no part.
void chamfer_distance(std::vector<int32_t>& d, uint32_t w, uint32_t h) {
    const auto at = [&](size_t x, size_t y) -> int32_t& { return d[y * w + x]; };
    // This sweep carries distances right and down, the second left and up; both are needed. With a
    // seed at the right end of a row of three, the first leaves the other two far and the second
    // gives 6, 3, 0.
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            int32_t v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 3);
            if (y > 0) {
                v = std::min(v, at(x, y - 1) + 3);
                if (x > 0) v = std::min(v, at(x - 1, y - 1) + 4);
                if (x + 1 < w) v = std::min(v, at(x + 1, y - 1) + 4);
            }
            at(x, y) = v;
        }
    }
    for (size_t y = h; y-- > 0;) {
        for (size_t x = w; x-- > 0;) {
            int32_t v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + 3);
            if (y + 1 < h) {
                v = std::min(v, at(x, y + 1) + 3);
                if (x + 1 < w) v = std::min(v, at(x + 1, y + 1) + 4);
                if (x > 0) v = std::min(v, at(x - 1, y + 1) + 4);
            }
            at(x, y) = v;
        }
    }
}

}  // namespace

void set_selection_from_mask(Document& doc, std::span<const uint8_t> mask) {
    const uint32_t w = doc.width, h = doc.height;
    if (mask.size() < size_t{w} * h) return;
    TileMap<MaskTile> tiles;
    for (int32_t ty = 0; ty < tile_rows(h); ++ty) {
        for (int32_t tx = 0; tx < tile_cols(w); ++tx) {
            const size_t x0 = size_t(tx) * 256, y0 = size_t(ty) * 256;
            // Tiles on the right and bottom edges are cut: at width 600 the third column starts at
            // 512 and holds 88 pixels. Copying a full 256 would run into the next row.
            const size_t cw = std::min<size_t>(w - x0, 256), ch = std::min<size_t>(h - y0, 256);
            bool any = false;
            for (size_t y = 0; y < ch && !any; ++y) {
                const uint8_t* row = &mask[(y0 + y) * w + x0];
                any = std::any_of(row, row + cw, [](uint8_t v) { return v != 0; });
            }
            if (!any) continue;
            MaskTile& t = tile_mut(tiles, {tx, ty});
            for (size_t y = 0; y < ch; ++y) {
                std::memcpy(&t.v[y * 256], &mask[(y0 + y) * w + x0], cw);
            }
        }
    }
    const uint64_t id = next_selection_id();
    // An empty map is not stored here, so the operations below need only test whether
    // doc.selection is present.
    if (tiles.empty()) {
        doc.selection.reset();
        return;
    }
    doc.selection = std::move(tiles);
    doc.selection_id = id;
}

void select_all(Document& doc) {
    set_selection_from_mask(doc, std::vector<uint8_t>(size_t{doc.width} * doc.height, 255));
}

void selection_from_layer_alpha(Document& doc, size_t index) {
    if (index >= doc.layers.size()) return;
    const uint32_t w = doc.width, h = doc.height;
    std::vector<uint8_t> mask(size_t{w} * h, 0);
    for (const auto& [key, tile] : doc.layers[index].tiles) {
        // For a tile past the canvas, w - x0 would wrap round in unsigned arithmetic and the
        // writes would miss the mask.
        if (!tile_in_canvas(doc, key)) continue;
        const size_t x0 = size_t(key.tx) * 256, y0 = size_t(key.ty) * 256;
        const size_t cw = std::min<size_t>(w - x0, 256), ch = std::min<size_t>(h - y0, 256);
        for (size_t y = 0; y < ch; ++y) {
            for (size_t x = 0; x < cw; ++x)
                mask[(y0 + y) * w + x0 + x] = tile->px[(y * 256 + x) * 4 + 3];
        }
    }
    set_selection_from_mask(doc, mask);
}

void invert_selection(Document& doc) {
    std::vector<uint8_t> mask = dense_selection(doc);
    for (uint8_t& b : mask) b = uint8_t(255 - b);
    set_selection_from_mask(doc, mask);
}

void combine_selection(Document& doc, std::vector<uint8_t> mask, SelectCombine mode) {
    if (mode != SelectCombine::New) {
        if (doc.selection) {
            const std::vector<uint8_t> old = dense_selection(doc);
            const size_t n = std::min(old.size(), mask.size());
            for (size_t i = 0; i < n; ++i) {
                // Subtract scales the old coverage by what the new mask leaves: new 100 over old
                // 200 gives 155 * 200 / 255, rounded to 122.
                mask[i] = mode == SelectCombine::Subtract
                              ? uint8_t(mul_div_255(uint32_t(255 - mask[i]) * old[i]))
                              : std::max(mask[i], old[i]);
            }
        } else if (mode == SelectCombine::Subtract) {
            std::fill(mask.begin(), mask.end(), 0);
        }
    }
    set_selection_from_mask(doc, mask);
}

void grow_shrink_selection(Document& doc, float amount) {
    // A NaN amount says neither grow nor shrink.
    if (!doc.selection || std::isnan(amount)) return;
    const uint32_t w = doc.width, h = doc.height;
    std::vector<uint8_t> mask = dense_selection(doc);
    const bool grow = amount >= 0.0f;
    constexpr int32_t FAR = (1 << 30) - 1;  // never reached by a sum of steps on a canvas
    std::vector<int32_t> d(mask.size());
    // Growing measures from the selected pixels, shrinking from the unselected ones. Without seeds
    // every distance stays FAR, so shrinking a fully selected canvas by a few pixels changes
    // nothing.
    for (size_t i = 0; i < mask.size(); ++i) d[i] = ((mask[i] >= 128) == grow) ? 0 : FAR;
    chamfer_distance(d, w, h);
    for (size_t i = 0; i < mask.size(); ++i) {
        const float dist = float(d[i]) / 3.0f;
        if (grow) {
            // With amount 2, a pixel 1 away gets 255, 2 away 127 and 3 away 0. Seeds get 128, but
            // the max below keeps their old coverage, so growing never lowers a pixel.
            const float v =
                d[i] == 0 ? 128.0f : std::clamp(amount - dist + 0.5f, 0.0f, 1.0f) * 255.0f;
            mask[i] = std::max(mask[i], uint8_t(sat_cast<int32_t>(v)));
        } else {
            // With amount -2, a pixel 1 away from the unselected side gets 0, 2 away 127 and 3
            // away 255. Seeds drop to 0, so soft-edge pixels under 128 vanish at any negative
            // amount; the min keeps partial coverage inside.
            const float v =
                d[i] == 0 ? 0.0f : std::clamp(dist + amount + 0.5f, 0.0f, 1.0f) * 255.0f;
            mask[i] = std::min(mask[i], uint8_t(sat_cast<int32_t>(v)));
        }
    }
    set_selection_from_mask(doc, mask);
}

uint32_t feather_box_radius(float radius) {
    // A radius of 10 gives round(5.88) = 6, a window of 13 pixels.
    const int64_t r = sat_cast<int64_t>(std::round(radius / 1.7f));
    return uint32_t(std::clamp<int64_t>(r, 1, MAX_CANVAS_SIDE));
}

void feather_selection(Document& doc, float radius) {
    if (!doc.selection) return;
    const uint32_t w = doc.width, h = doc.height;
    const std::vector<uint8_t> mask = dense_selection(doc);
    std::vector<float> plane(mask.begin(), mask.end());
    const uint32_t r = feather_box_radius(radius);
    const float window = float(2 * r + 1);
    // Repeated box passes come close to a Gaussian; staying in floats avoids rounding to bytes
    // between them.
    for (int pass = 0; pass < 3; ++pass) {
        box_blur_rows(plane, w, h, 1, int32_t(r), window);
        box_blur_vertical(plane, w, h, 1, int32_t(r), window);
    }
    std::vector<uint8_t> out(plane.size());
    for (size_t i = 0; i < plane.size(); ++i) {
        out[i] = uint8_t(std::clamp(plane[i] + 0.5f, 0.0f, 255.0f));
    }
    set_selection_from_mask(doc, out);
}

SplitLayer split_layer_by_selection(const TileMap<Tile>& layer,
                                    const TileMap<MaskTile>& selection) {
    SplitLayer out;
    for (const auto& [key, tile] : layer) {
        const MaskTile* sel = tile_get(selection, key);
        if (!sel) {
            out.unselected.emplace(key, tile);
            continue;
        }
        Tile& a = tile_mut(out.selected, key);
        Tile& b = tile_mut(out.unselected, key);
        bool any_in = false, any_rest = false;
        for (size_t i = 0; i < TILE_PIXELS; ++i) {
            const uint8_t* px = &tile->px[i * 4];
            if (px[3] == 0) continue;
            const uint32_t m = sel->v[i];
            for (int c = 0; c < 4; ++c) {
                // The two parts add up to the channel exactly, since 255 is odd and no product
                // falls on a rounding tie: 200 with m = 128 gives 100 and 100.
                a.px[i * 4 + c] = uint8_t(mul_div_255(px[c] * m));
                b.px[i * 4 + c] = uint8_t(mul_div_255(px[c] * (255 - m)));
            }
            // Above 127 is just where the alpha byte rounds to 1 or more, so the flags tell
            // whether each part has a visible pixel.
            any_in |= m * px[3] > 127;
            any_rest |= (255 - m) * px[3] > 127;
        }
        // Erased only after the loop, because a and b refer into these tiles.
        if (!any_in) out.selected.erase(key);
        if (!any_rest) out.unselected.erase(key);
    }
    return out;
}

}  // namespace ivelorn
