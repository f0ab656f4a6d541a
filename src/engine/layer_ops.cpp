// Flips, rotation and resizing without scaling go through straight-alpha pictures: each layer in
// turn becomes a picture, is transformed, and is put back (set_layer_from_image's rule), so tiles
// that end up fully transparent disappear. Scaling goes from tiles to tiles through the resampler,
// with the same bytes and the same rule for empty tiles. The layers are converted one at a time, so
// only one layer's pictures are alive at once: a 16384 x 16384 layer is 1 GiB as a picture, and
// holding every layer's picture until the last one is made would multiply that by the number of
// layers.
#include "engine/layer_ops.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "engine/alpha_convert.h"
#include "engine/blend.h"
#include "engine/composite.h"
#include "engine/numeric.h"
#include "engine/resample.h"

namespace ivelorn {
namespace {

bool image_complete(const RgbaImage& img) {
    return img.pixels.size() >= size_t{img.width} * img.height * 4;
}

// Replaces the layer's tiles by `image` placed at (ox, oy) on a width x height canvas: pixels
// with alpha 0 and pixels off the canvas are skipped, so tiles appear only where something is
// visible. All placement arithmetic is 64-bit: no offset can wrap.
void put_image(Layer& layer, uint32_t width, uint32_t height, const RgbaImage& image, int64_t ox,
               int64_t oy) {
    layer.tiles.clear();
    if (!image_complete(image)) return;
    // The canvas rectangle covered by the image.
    const int64_t x0 = std::max<int64_t>(ox, 0), x1 = std::min<int64_t>(ox + image.width, width);
    const int64_t y0 = std::max<int64_t>(oy, 0), y1 = std::min<int64_t>(oy + image.height, height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int64_t ty = y0 >> 8; ty <= (y1 - 1) >> 8; ++ty) {
        const int64_t ya = std::max(y0, ty * 256), yb = std::min(y1, ty * 256 + 256);
        for (int64_t tx = x0 >> 8; tx <= (x1 - 1) >> 8; ++tx) {
            const int64_t xa = std::max(x0, tx * 256), xb = std::min(x1, tx * 256 + 256);
            const size_t n = static_cast<size_t>(xb - xa);
            auto src_row = [&](int64_t y) {
                return image.pixel(static_cast<uint32_t>(xa - ox), static_cast<uint32_t>(y - oy));
            };
            bool visible = false;
            for (int64_t y = ya; y < yb && !visible; ++y) {
                const uint8_t* s = src_row(y);
                for (size_t i = 0; i < n; ++i) visible |= s[i * 4 + 3] != 0;
            }
            if (!visible) continue;
            Tile& t = layer_tile_mut(layer, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
            for (int64_t y = ya; y < yb; ++y) {
                // The new tile is zero; a pixel of alpha 0 premultiplies to four zero bytes, so
                // copying whole rows stores exactly the visible pixels.
                uint8_t* d = &t.px[tile_index(static_cast<int32_t>(xa & 255),
                                              static_cast<int32_t>(y & 255)) *
                                   4];
                std::memcpy(d, src_row(y), n * 4);
                premultiply_pixels(d, n);
            }
        }
    }
}

// Calls f(x, y, pixels, count) for every row part of every tile that lies on the canvas, with
// the pixels un-premultiplied to straight alpha. Row parts come in no particular order.
template <class F>
void for_each_straight_row(const TileMap<Tile>& tiles, uint32_t width, uint32_t height, F&& f) {
    uint8_t row[256 * 4];
    for (const auto& [key, tile] : tiles) {
        const int64_t bx = int64_t{key.tx} * 256, by = int64_t{key.ty} * 256;
        const int64_t x0 = std::max<int64_t>(bx, 0), x1 = std::min<int64_t>(bx + 256, width);
        const int64_t y0 = std::max<int64_t>(by, 0), y1 = std::min<int64_t>(by + 256, height);
        if (x0 >= x1 || y0 >= y1) continue;
        const size_t n = static_cast<size_t>(x1 - x0);
        for (int64_t y = y0; y < y1; ++y) {
            std::memcpy(row, &tile->px[static_cast<size_t>((y - by) * 256 + (x0 - bx)) * 4], n * 4);
            unpremultiply_pixels(row, n);
            f(static_cast<uint32_t>(x0), static_cast<uint32_t>(y), row, n);
        }
    }
}

// Puts every layer through `transform` (its straight picture of the current canvas in, the new
// picture out), one layer at a time, onto a new_width x new_height canvas at (ox, oy). Empty
// layers stay empty without a picture being made.
template <class F>
void transform_layers(Document& doc, uint32_t new_width, uint32_t new_height, int64_t ox,
                      int64_t oy, F&& transform) {
    for (Layer& layer : doc.layers) {
        if (layer.tiles.empty()) continue;
        RgbaImage out = transform(layer);
        put_image(layer, new_width, new_height, out, ox, oy);
    }
    doc.width = new_width;
    doc.height = new_height;
}

}  // namespace

void add_layer(Document& doc, std::string name) {
    const size_t at = doc.layers.empty() ? 0 : std::min(doc.active + 1, doc.layers.size());
    doc.layers.insert(doc.layers.begin() + static_cast<ptrdiff_t>(at),
                      layer_new(doc.next_layer_id++, std::move(name)));
    doc.active = at;
}

void duplicate_layer(Document& doc, size_t index) {
    if (index >= doc.layers.size()) return;
    Layer copy = doc.layers[index];  // shares every tile
    copy.name += " copy";
    copy.id = doc.next_layer_id++;
    doc.layers.insert(doc.layers.begin() + static_cast<ptrdiff_t>(index + 1), std::move(copy));
    doc.active = index + 1;
}

void delete_layer(Document& doc, size_t index) {
    if (doc.layers.size() < 2 || index >= doc.layers.size()) return;
    doc.layers.erase(doc.layers.begin() + static_cast<ptrdiff_t>(index));
    doc.active = std::min(doc.active, doc.layers.size() - 1);
}

void move_layer(Document& doc, size_t index, MoveDirection dir) {
    if (index >= doc.layers.size()) return;
    size_t other;
    if (dir == MoveDirection::Up) {
        if (index + 1 >= doc.layers.size()) return;
        other = index + 1;
    } else {
        if (index == 0) return;
        other = index - 1;
    }
    std::swap(doc.layers[index], doc.layers[other]);
    if (doc.active == index) {
        doc.active = other;
    } else if (doc.active == other) {
        doc.active = index;
    }
}

void merge_layer_down(Document& doc, size_t index) {
    // Index 0 has no layer below: doing nothing beats wrapping around to the top.
    if (index == 0 || index >= doc.layers.size()) return;
    const Layer& upper = doc.layers[index];
    Layer& lower = doc.layers[index - 1];
    if (upper.visible) {
        for (const auto& [key, tile] : upper.tiles) {
            if (upper.clip && !tile_get(lower.tiles, key)) continue;
            Tile& dst = layer_tile_mut(lower, key.tx, key.ty);
            blend_tile(dst.px, tile->px, upper.opacity, upper.blend, upper.clip);
        }
    }
    doc.layers.erase(doc.layers.begin() + static_cast<ptrdiff_t>(index));
    doc.active = index - 1;
}

void flatten_layers(Document& doc) {
    Document copy = document_clone(doc);
    copy.paper.reset();
    copy.selection.reset();
    const RgbaImage picture = flatten_document(copy, frame_to_flatten(doc));
    copy = Document{};  // drop the shared tiles before the new layer is built
    doc.layers.clear();
    doc.layers.push_back(layer_new(doc.next_layer_id++, "Layer 1"));
    doc.active = 0;
    put_image(doc.layers[0], doc.width, doc.height, picture, 0, 0);
}

void flip_canvas_horizontal(Document& doc) {
    const uint32_t w = doc.width, h = doc.height;
    transform_layers(doc, w, h, 0, 0, [&](const Layer& layer) {
        RgbaImage img = layer_to_image(w, h, layer.tiles);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w / 2; ++x) {
                std::swap_ranges(img.pixel(x, y), img.pixel(x, y) + 4, img.pixel(w - 1 - x, y));
            }
        }
        return img;
    });
}

void flip_canvas_vertical(Document& doc) {
    const uint32_t w = doc.width, h = doc.height;
    transform_layers(doc, w, h, 0, 0, [&](const Layer& layer) {
        RgbaImage img = layer_to_image(w, h, layer.tiles);
        for (uint32_t y = 0; y < h / 2; ++y) {
            std::swap_ranges(img.pixel(0, y), img.pixel(0, y) + size_t{w} * 4,
                             img.pixel(0, h - 1 - y));
        }
        return img;
    });
    doc.selection.reset();
}

void rotate_canvas_90(Document& doc, bool clockwise) {
    const uint32_t w = doc.width, h = doc.height;
    transform_layers(doc, h, w, 0, 0, [&](const Layer& layer) {
        // Straight from the tiles into the rotated picture: one picture per layer, not two.
        RgbaImage out = RgbaImage::blank(h, w);
        for_each_straight_row(
            layer.tiles, w, h, [&](uint32_t x0, uint32_t y, const uint8_t* px, size_t n) {
                for (size_t i = 0; i < n; ++i) {
                    const uint32_t x = x0 + static_cast<uint32_t>(i);
                    uint8_t* d = clockwise ? out.pixel(h - 1 - y, x) : out.pixel(y, w - 1 - x);
                    std::memcpy(d, px + i * 4, 4);
                }
            });
        return out;
    });
    doc.selection.reset();
}

void resize_canvas(Document& doc, uint32_t width, uint32_t height, bool scale, int32_t ox,
                   int32_t oy) {
    const uint32_t w = doc.width, h = doc.height;
    const uint32_t nw = std::clamp<uint32_t>(width, 1, MAX_CANVAS_SIDE);
    const uint32_t nh = std::clamp<uint32_t>(height, 1, MAX_CANVAS_SIDE);
    if (scale) {
        const ResampleFilter filter =
            nw < w || nh < h ? ResampleFilter::Triangle : ResampleFilter::CatmullRom;
        // Tiles to tiles: the bytes of the round trip through straight pictures (see
        // resample_tiles), without the pictures.
        for (Layer& layer : doc.layers) {
            if (!layer.tiles.empty())
                layer.tiles = resample_tiles(layer.tiles, w, h, nw, nh, filter);
        }
        doc.width = nw;
        doc.height = nh;
    } else {
        transform_layers(doc, nw, nh, ox, oy,
                         [&](const Layer& layer) { return layer_to_image(w, h, layer.tiles); });
    }
    doc.selection.reset();
}

void crop_canvas(Document& doc, Rect rect) {
    const int64_t w = int64_t{rect.x1} - rect.x0, h = int64_t{rect.y1} - rect.y0;
    if (w <= 0 || h <= 0) return;
    resize_canvas(doc, sat_int<uint32_t>(w), sat_int<uint32_t>(h), false,
                  sat_int<int32_t>(-int64_t{rect.x0}), sat_int<int32_t>(-int64_t{rect.y0}));
}

std::string unique_layer_name(const std::vector<Layer>& layers) {
    std::unordered_set<std::string> taken;
    for (const Layer& l : layers) taken.insert(l.name);
    for (uint64_t n = 1;; ++n) {
        std::string name = "Layer " + std::to_string(n);
        if (!taken.contains(name)) return name;
    }
}

std::optional<Rect> content_bounds(const std::optional<Rect>& selection_rect,
                                   const std::vector<Layer>& layers) {
    if (selection_rect) return selection_rect;
    std::optional<Rect> r;
    for (const Layer& l : layers) {
        const std::optional<Rect> b = layer_content_bounds(l.tiles);
        if (!b) continue;
        if (!r) {
            r = b;
            continue;
        }
        r->x0 = std::min(r->x0, b->x0);
        r->y0 = std::min(r->y0, b->y0);
        r->x1 = std::max(r->x1, b->x1);
        r->y1 = std::max(r->y1, b->y1);
    }
    return r;
}

void set_layer_from_image(Document& doc, size_t index, const RgbaImage& image, int32_t ox,
                          int32_t oy) {
    if (index >= doc.layers.size() || !image_complete(image)) return;
    put_image(doc.layers[index], doc.width, doc.height, image, ox, oy);
}

void add_picture_layer(Document& doc, std::string name, const RgbaImage& image, int32_t ox,
                       int32_t oy) {
    add_layer(doc, std::move(name));
    set_layer_from_image(doc, doc.active, image, ox, oy);
}

RgbaImage layer_to_image(uint32_t width, uint32_t height, const TileMap<Tile>& tiles) {
    RgbaImage img = RgbaImage::blank(width, height);
    for_each_straight_row(tiles, width, height,
                          [&](uint32_t x, uint32_t y, const uint8_t* px, size_t n) {
                              std::memcpy(img.pixel(x, y), px, n * 4);
                          });
    return img;
}

}  // namespace ivelorn
