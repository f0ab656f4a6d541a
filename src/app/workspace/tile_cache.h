// The canvas shown as one texture per 256 x 256 tile, and the set of tiles whose picture changed.
//
// Once a frame, update_tile_textures:
//   1. re-keys the cache when the flip-book frame or the onion flag changed (all tiles dirty);
//   2. picks the level of detail from the zoom (below 0.5 each halving step halves the sides);
//   3. takes the dirty tiles inside the canvas, composites them on the shared pool with the live
//      stroke merged in, and shrinks them to the level of detail;
//   4. uploads them on the calling thread, in place when a texture keeps its size.
// The textures go through a TextureService, so everything but the upload runs without a GPU.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/document.h"
#include "engine/tile.h"
#include "ui/texture_service.h"

namespace ivelorn {

struct Stroke;

inline constexpr uint32_t MAX_TILE_LOD = 4;

struct TileTexture {
    uint64_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A tile's picture: premultiplied RGBA8, rows top first.
struct TilePixels {
    uint32_t width = 0;
    uint32_t height = 0;
    PixelBytes px;  // pool memory: tile pictures come and go every frame
};

struct TileCache {
    uint64_t frame = 0;  // the flip-book frame the textures show
    bool onion = false;  // whether onion skins were allowed when they were rendered
    std::unordered_map<TileKey, TileTexture, TileKeyHash> textures;
    TileKeySet dirty;  // tiles to render again
    uint32_t lod = 0;  // textures hold their tile at 1 / 2^lod of full resolution
    // The service that made the textures, which releases them with the cache.
    std::shared_ptr<TextureService> service;

    TileCache() = default;
    TileCache(TileCache&& o) noexcept;
    TileCache& operator=(TileCache&& o) noexcept;
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;
    ~TileCache();
};

// Marks every tile of a width x height canvas dirty and releases the textures of tiles outside it.
void invalidate_canvas(TileCache& cache, int32_t width, int32_t height);

// 0 at zoom 0.5 and above, else floor(log2(1 / zoom)) up to 4; NaN gives 0.
uint32_t level_of_detail(float zoom);

// Halves a picture: each side becomes max(1, ceil(side / 2)); each pixel is the rounded mean of
// the up to four source pixels it covers.
TilePixels halve_tile(const TilePixels& src);

// The tile's composite (the live stroke merged in) shrunk `lod` times.
TilePixels render_tile(const Document& doc, TileKey key, const Stroke* stroke, uint64_t frame,
                       bool onion, uint32_t lod);

// Steps 1 to 3 of an update: re-keys the cache, takes the dirty keys inside the canvas and
// renders them on the shared pool; the results keep the dirty set's order.
std::vector<std::pair<TileKey, TilePixels>> render_dirty_tiles(TileCache& cache,
                                                               const Document& doc,
                                                               const Stroke* stroke, float zoom,
                                                               uint64_t frame, bool onion);

// A whole update: renders the dirty tiles and uploads them. Returns how many were uploaded.
size_t update_tile_textures(TileCache& cache, const std::shared_ptr<TextureService>& service,
                            const Document& doc, const Stroke* stroke, float zoom, uint64_t frame,
                            bool onion);

// Step 4 of an update: each picture replaces the pixels of its key's texture when the sizes
// match, else becomes a new texture named by tile_texture_name (releasing the one it replaces).
// The service must be the cache's.
void upload_tile_pictures(TileCache& cache, TextureService& service,
                          const std::vector<std::pair<TileKey, TilePixels>>& pictures,
                          std::string_view name_prefix);

inline constexpr std::string_view TILE_TEXTURE_PREFIX = "ivelorn-tile-";

// The texture's name: "{prefix}{tx}-{ty}", "ivelorn-tile-{tx}-{ty}" for the canvas tiles.
std::string tile_texture_name(TileKey key, std::string_view prefix = TILE_TEXTURE_PREFIX);

}  // namespace ivelorn
