/*
 * Builds and copies drawings and reaches their pixels through sparse tile maps. Reading a pixel
 * leaves the map alone and takes an absent tile as transparent, while asking for a writable tile
 * creates it. Clones share tiles until one side writes, so writers must get their tiles from the
 * mutable accessors here.
 */
#include "engine/document.h"

#include <algorithm>

#include "engine/parallel.h"

namespace ivelorn {

std::atomic<uint64_t>& selection_id_counter() {
    static std::atomic<uint64_t> counter{1};
    return counter;
}

uint64_t next_selection_id() {
    // fetch_add returns the value before the addition, so concurrent callers get distinct ids.
    return selection_id_counter().fetch_add(1);
}

Layer layer_new(uint64_t id, std::string name) {
    Layer l;
    l.name = std::move(name);
    l.id = id;
    return l;
}

Document document_new(uint32_t width, uint32_t height) {
    Document d;
    d.width = std::clamp<uint32_t>(width, 1, MAX_CANVAS_SIDE);
    d.height = std::clamp<uint32_t>(height, 1, MAX_CANVAS_SIDE);
    d.layers.push_back(layer_new(1, "Layer 1"));
    d.active = 0;
    // Id 1 went to the layer just added.
    d.next_layer_id = 2;
    d.paper = Rgb{255, 255, 255};
    return d;
}

// Copying the tile maps copies the Shared handles, which share the tiles.
Document document_clone(const Document& doc) {
    return doc;
}

Tile& layer_tile_mut(Layer& layer, int32_t tx, int32_t ty) {
    return tile_mut(layer.tiles, TileKey{tx, ty});
}

std::vector<Tile*> layer_tiles_mut(Layer& layer, const std::vector<TileKey>& keys) {
    // The map changes shape only here, on this thread; the pool then touches one element each.
    std::vector<Shared<Tile>*> handles;
    handles.reserve(keys.size());
    // Indexing inserts an empty handle for an absent key; a repeated key would hand two workers
    // the same handle.
    for (TileKey k : keys) handles.push_back(&layer.tiles[k]);
    std::vector<Tile*> out(keys.size());
    try {
        parallel_for_each_index(keys.size(), [&](size_t i) {
            Shared<Tile>& h = *handles[i];
            if (!h) h = Shared<Tile>::zeroed();
            out[i] = &h.make_mut();
        });
    } catch (...) {
        // Out of memory: no key is left without its tile.
        std::erase_if(layer.tiles, [](const auto& kv) { return !kv.second; });
        // Tiles completed before the failure stay in the layer.
        throw;
    }
    return out;
}

uint32_t layer_pixel(const Document& doc, size_t layer, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= doc.width ||
        static_cast<uint32_t>(y) >= doc.height) {
        return 0;
    }
    const Tile* t = tile_get(doc.layers[layer].tiles, tile_key_of(x, y));
    if (!t) return 0;
    const uint8_t* p = &t->px[tile_index(x, y) * 4];
    // Widening each byte first keeps an alpha of 128 or more from overflowing a signed int when
    // shifted by 24.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::vector<TileKey> canvas_tile_keys(uint32_t width, uint32_t height) {
    std::vector<TileKey> keys;
    if (width == 0 || height == 0) return keys;
    const int32_t cols = tile_cols(width);
    const int32_t rows = tile_rows(height);
    keys.reserve(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    // A 300 x 200 canvas has 2 columns and 1 row, giving {0, 0} and {1, 0}.
    for (int32_t ty = 0; ty < rows; ++ty) {
        for (int32_t tx = 0; tx < cols; ++tx) keys.push_back({tx, ty});
    }
    return keys;
}

}  // namespace ivelorn
