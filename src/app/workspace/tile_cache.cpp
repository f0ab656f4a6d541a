/*
 * Turns dirty tile keys into pictures and pictures into textures, in two separate halves.
 * Rendering empties the dirty set and returns finished pictures; uploading then creates, updates
 * or replaces the texture of each key. The cache is the state both halves share: its frame, onion
 * flag and lod say what the textures show, so a change in one of them dirties the whole canvas
 * before the dirty set is read. A rendered key is no longer dirty, so its picture has to be
 * uploaded or the old texture stays in use.
 */
#include "app/workspace/tile_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/composite.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

// Ids are released while the map still lists them. The dirty set, lod and service pointer are left
// alone, so a caller that goes on using the cache has to reset them.
void release_all(TileCache& cache) {
    if (cache.service) {
        for (const auto& [key, tex] : cache.textures) cache.service->release(tex.id);
    }
    cache.textures.clear();
}

}  // namespace

TileCache::TileCache(TileCache&& o) noexcept
    : frame(o.frame),
      onion(o.onion),
      textures(std::move(o.textures)),
      dirty(std::move(o.dirty)),
      lod(o.lod),
      service(std::move(o.service)) {
    // A moved-from map is valid but its contents are unspecified; clearing it makes sure the
    // source lists no ids that now belong to this cache.
    o.textures.clear();
}

TileCache& TileCache::operator=(TileCache&& o) noexcept {
    if (this != &o) {
        // The old textures have to go while the service pointer still names their maker; after the
        // assignments below their ids would be lost.
        release_all(*this);
        frame = o.frame;
        onion = o.onion;
        textures = std::move(o.textures);
        o.textures.clear();
        dirty = std::move(o.dirty);
        lod = o.lod;
        service = std::move(o.service);
    }
    return *this;
}

TileCache::~TileCache() {
    release_all(*this);
}

void invalidate_canvas(TileCache& cache, int32_t width, int32_t height) {
    const uint32_t w = static_cast<uint32_t>(std::max(width, 0));
    const uint32_t h = static_cast<uint32_t>(std::max(height, 0));
    const auto keys = canvas_tile_keys(w, h);
    cache.dirty.reserve(cache.dirty.size() + keys.size());
    cache.dirty.insert(keys.begin(), keys.end());
    const int32_t cols = tile_cols(w);
    const int32_t rows = tile_rows(h);
    for (auto it = cache.textures.begin(); it != cache.textures.end();) {
        // Only the right and bottom limits are tested: with 3 columns, a texture at tx = 3 goes
        // and one at tx = 2 stays. Textures that stay are dirty too, but keep showing their old
        // picture until the next upload.
        if (it->first.tx >= cols || it->first.ty >= rows) {
            if (cache.service) cache.service->release(it->second.id);
            it = cache.textures.erase(it);
        } else {
            ++it;
        }
    }
}

uint32_t level_of_detail(float zoom) {
    if (!(zoom < 0.5f)) return 0;  // also NaN
    // Rounding down keeps the texture at least as fine as the screen: zoom 0.3 gives log2(3.33) =
    // 1.74, so one halving. Zoom 0.01 gives 6, which is capped at 4.
    const float steps = std::floor(std::log2(1.0f / zoom));
    return std::min(MAX_TILE_LOD, sat_cast<uint32_t>(steps));
}

TilePixels halve_tile(const TilePixels& src) {
    TilePixels out;
    // Odd sides round up, so the last column or row is kept: 5 becomes 3.
    out.width = std::max<uint32_t>(1, (src.width + 1) / 2);
    out.height = std::max<uint32_t>(1, (src.height + 1) / 2);
    out.px.resize(size_t(out.width) * out.height * 4);
    if (src.width % 2 == 0 && src.height % 2 == 0) {
        // Every output pixel has its four sources: the common case of a whole tile, without the
        // edge checks below.
        const size_t stride = size_t(src.width) * 4;
        for (uint32_t y = 0; y < out.height; ++y) {
            const uint8_t* a = &src.px[size_t(2 * y) * stride];
            const uint8_t* b = a + stride;
            uint8_t* d = &out.px[size_t(y) * out.width * 4];
            for (uint32_t x = 0; x < out.width; ++x, a += 8, b += 8, d += 4) {
                for (int c = 0; c < 4; ++c) {
                    // Adding half the divisor rounds to nearest: 1, 2, 2, 2 sum to 7, and (7 + 2)
                    // / 4 = 2.
                    d[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2u) / 4u);
                }
            }
        }
        return out;
    }
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            uint32_t n = 0;
            // The limits cut the block at an odd edge: in a picture 5 wide, x = 2 covers only
            // column 4. Dividing by the count n instead of 4 keeps such edge pixels from fading.
            for (uint32_t sy = 2 * y; sy < std::min(2 * y + 2, src.height); ++sy) {
                for (uint32_t sx = 2 * x; sx < std::min(2 * x + 2, src.width); ++sx) {
                    const uint8_t* p = &src.px[(size_t(sy) * src.width + sx) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    ++n;
                }
            }
            uint8_t* d = &out.px[(size_t(y) * out.width + x) * 4];
            if (n == 0) continue;  // only for an empty source
            for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

TilePixels render_tile(const Document& doc, TileKey key, const Stroke* stroke, uint64_t frame,
                       bool onion, uint32_t lod) {
    TilePixels t;
    // Tiles at the right and bottom edges are cut to the canvas: at width 600, tx = 2 gives 600 -
    // 512 = 88. The 64-bit arithmetic keeps 256 * tx from overflowing. halve_tile indexes the
    // pixels by these sizes, so they must match what composite_tile returns.
    t.width = static_cast<uint32_t>(
        std::clamp<int64_t>(int64_t(doc.width) - 256 * int64_t(key.tx), 0, 256));
    t.height = static_cast<uint32_t>(
        std::clamp<int64_t>(int64_t(doc.height) - 256 * int64_t(key.ty), 0, 256));
    t.px = composite_tile(doc, key.tx, key.ty, stroke, static_cast<size_t>(frame), onion);
    for (uint32_t i = 0; i < lod; ++i) t = halve_tile(t);
    return t;
}

std::vector<std::pair<TileKey, TilePixels>> render_dirty_tiles(TileCache& cache,
                                                               const Document& doc,
                                                               const Stroke* stroke, float zoom,
                                                               uint64_t frame, bool onion) {
    const auto w = static_cast<int32_t>(doc.width);
    const auto h = static_cast<int32_t>(doc.height);
    if (frame != cache.frame || onion != cache.onion) {
        cache.frame = frame;
        cache.onion = onion;
        invalidate_canvas(cache, w, h);
    }
    const uint32_t lod = level_of_detail(zoom);
    // Has to come before the empty check below, since a zoom change alone may fill the dirty set.
    if (lod != cache.lod) {
        cache.lod = lod;
        invalidate_canvas(cache, w, h);
    }
    if (cache.dirty.empty()) return {};

    std::vector<TileKey> keys;
    keys.reserve(cache.dirty.size());
    for (TileKey k : cache.dirty) {
        // Keys outside the canvas are dropped for good, because the whole set is cleared
        // afterwards.
        if (tile_in_canvas(doc, k)) keys.push_back(k);
    }
    cache.dirty.clear();  // keeps its buckets

    // The calls share doc and stroke, so neither may change until this returns. Pictures are
    // matched to keys by index below, which relies on the results coming back in key order.
    auto pictures = parallel_map_ordered(
        keys, [&](TileKey k) { return render_tile(doc, k, stroke, frame, onion, lod); });
    std::vector<std::pair<TileKey, TilePixels>> out;
    out.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) out.emplace_back(keys[i], std::move(pictures[i]));
    return out;
}

size_t update_tile_textures(TileCache& cache, const std::shared_ptr<TextureService>& service,
                            const Document& doc, const Stroke* stroke, float zoom, uint64_t frame,
                            bool onion) {
    if (cache.service != service) {
        // Textures of another service can't be updated by this one.
        release_all(cache);
        cache.service = service;
        // The map is now empty, so every canvas tile needs a new texture.
        invalidate_canvas(cache, static_cast<int32_t>(doc.width), static_cast<int32_t>(doc.height));
    }
    auto rendered = render_dirty_tiles(cache, doc, stroke, zoom, frame, onion);
    // Without a service the pictures are discarded although their keys have left the dirty set.
    // Nothing is lost: passing a service later differs from the stored null and dirties the whole
    // canvas again.
    if (!service) return 0;
    upload_tile_pictures(cache, *service, rendered, TILE_TEXTURE_PREFIX);
    return rendered.size();
}

void upload_tile_pictures(TileCache& cache, TextureService& service,
                          const std::vector<std::pair<TileKey, TilePixels>>& pictures,
                          std::string_view name_prefix) {
    for (const auto& [key, pic] : pictures) {
        auto it = cache.textures.find(key);
        // A size differs after a change of lod or canvas size; a texture is only updated in place
        // at its exact size.
        if (it != cache.textures.end() && it->second.width == pic.width &&
            it->second.height == pic.height) {
            service.update(it->second.id, pic.width, pic.height, pic.px.data());
            continue;
        }
        const TileTexture tex{service.create(tile_texture_name(key, name_prefix), pic.width,
                                             pic.height, pic.px.data()),
                              pic.width, pic.height};
        // The replacement already exists when the old texture is released, so for a moment two
        // textures carry the same name.
        if (it != cache.textures.end()) {
            service.release(it->second.id);
            it->second = tex;
        } else {
            cache.textures.emplace(key, tex);
        }
    }
}

std::string tile_texture_name(TileKey key, std::string_view prefix) {
    return std::string(prefix) + std::to_string(key.tx) + "-" + std::to_string(key.ty);
}

}  // namespace ivelorn
