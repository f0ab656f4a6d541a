// The in-memory drawing: layers of shared 256 x 256 tiles, the optional selection, the flip-book
// settings and the paper colour, with the primitive operations the rest of the engine builds on.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/tile.h"

namespace ivelorn {

inline constexpr uint32_t MAX_CANVAS_SIDE = 16384;

enum class BlendMode : uint8_t {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Add,
};
inline constexpr int BLEND_MODE_COUNT = 13;

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// Flip-book settings.
struct Anim {
    uint32_t fps = 12;
    uint32_t onion = 1;
    float onion_opacity = 0.3f;
    bool background = false;
    friend bool operator==(const Anim&, const Anim&) = default;
};

struct Layer {
    std::string name;
    TileMap<Tile> tiles;
    uint64_t id = 0;
    float opacity = 1.0f;
    bool visible = true;
    bool alpha_lock = false;
    bool clip = false;
    bool locked = false;
    bool reference = false;
    BlendMode blend = BlendMode::Normal;
};

struct Document {
    std::vector<Layer> layers;  // bottom first; never empty
    size_t active = 0;          // also the current frame of a flip-book
    std::optional<TileMap<MaskTile>> selection;
    uint64_t selection_id = 0;
    std::optional<Anim> anim;
    uint64_t next_layer_id = 2;
    std::optional<Rgb> paper;
    uint32_t width = 1;
    uint32_t height = 1;
};

// The process-wide counter behind selection ids; the first selection of a process gets 1.
std::atomic<uint64_t>& selection_id_counter();
// Takes the next selection id.
uint64_t next_selection_id();

Layer layer_new(uint64_t id, std::string name);
// A document of width x height, each side clamped to 1..16384, with one empty "Layer 1".
Document document_new(uint32_t width, uint32_t height);
// A copy sharing every tile: one pointer copy and one atomic increment per tile, no pixels.
Document document_clone(const Document& doc);

// The layer's tile at (tx, ty), ready to be written: created transparent when absent, copied first
// when shared. Every writer of layer pixels goes through it.
Tile& layer_tile_mut(Layer& layer, int32_t tx, int32_t ty);
// layer_tile_mut for many tiles at once: the tiles at `keys` (distinct), in their order, with the
// zeroing and copying spread over the shared pool.
std::vector<Tile*> layer_tiles_mut(Layer& layer, const std::vector<TileKey>& keys);

// Premultiplied RGBA of one pixel packed R | G << 8 | B << 16 | A << 24; 0 off the canvas or where
// the layer has no tile. `layer` must be a valid index.
uint32_t layer_pixel(const Document& doc, size_t layer, int32_t x, int32_t y);

// Every tile key of a width x height canvas, row by row; empty when a side is 0.
std::vector<TileKey> canvas_tile_keys(uint32_t width, uint32_t height);

// Number of tile columns and rows of a canvas (64-bit sums: no side wraps around).
inline int32_t tile_cols(uint32_t width) {
    return static_cast<int32_t>((int64_t{width} + 255) / 256);
}
inline int32_t tile_rows(uint32_t height) {
    return tile_cols(height);
}
// True when the key names a tile of a width x height canvas.
inline bool tile_in_canvas(uint32_t width, uint32_t height, TileKey k) {
    return k.tx >= 0 && k.ty >= 0 && k.tx < tile_cols(width) && k.ty < tile_rows(height);
}
inline bool tile_in_canvas(const Document& doc, TileKey k) {
    return tile_in_canvas(doc.width, doc.height, k);
}

}  // namespace ivelorn
