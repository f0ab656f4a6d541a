#include "engine/transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

constexpr int32_t MAX_SUPERSAMPLING = 4;

bool all_finite(const TransformParams& t) {
    const float v[] = {t.px, t.py, t.tx, t.ty, t.sx, t.sy, t.rotation};
    return std::all_of(std::begin(v), std::end(v), [](float x) { return std::isfinite(x); });
}

// The four premultiplied channels of one pixel as floats, with the few operations the sampling
// needs. On x86-64 they are one SSE2 register; each lane does exactly the scalar arithmetic, so
// both forms give the same bytes.
#if defined(__x86_64__)
struct Px4 {
    __m128 v;
};
inline Px4 px4_zero() {
    return {_mm_setzero_ps()};
}
inline Px4 px4_load(const uint8_t* p) {
    int32_t bits;
    std::memcpy(&bits, p, 4);
    const __m128i z = _mm_setzero_si128();
    const __m128i b = _mm_cvtsi32_si128(bits);
    return {_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, z), z))};
}
inline Px4 px4_lerp(Px4 a, Px4 b, float t) {
    return {_mm_add_ps(a.v, _mm_mul_ps(_mm_sub_ps(b.v, a.v), _mm_set1_ps(t)))};
}
inline Px4 px4_add(Px4 a, Px4 b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline Px4 px4_div(Px4 a, float d) {
    return {_mm_div_ps(a.v, _mm_set1_ps(d))};
}
inline float px4_alpha(Px4 a) {
    return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, 3));
}
// clamp(v + 0.5, 0, 255) truncated, per channel; NaN gives 0 (max takes the second operand).
inline void px4_store_bytes(Px4 a, uint8_t* p) {
    const __m128 v = _mm_add_ps(a.v, _mm_set1_ps(0.5f));
    const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i i = _mm_cvttps_epi32(c);
    const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i, i), i));
    std::memcpy(p, &bits, 4);
}
#else
struct Px4 {
    std::array<float, 4> v;
};
inline Px4 px4_zero() {
    return {};
}
inline Px4 px4_load(const uint8_t* p) {
    return {{float(p[0]), float(p[1]), float(p[2]), float(p[3])}};
}
inline Px4 px4_lerp(Px4 a, Px4 b, float t) {
    for (size_t c = 0; c < 4; ++c) a.v[c] = a.v[c] + (b.v[c] - a.v[c]) * t;
    return a;
}
inline Px4 px4_add(Px4 a, Px4 b) {
    for (size_t c = 0; c < 4; ++c) a.v[c] += b.v[c];
    return a;
}
inline Px4 px4_div(Px4 a, float d) {
    for (size_t c = 0; c < 4; ++c) a.v[c] /= d;
    return a;
}
inline float px4_alpha(Px4 a) {
    return a.v[3];
}
inline void px4_store_bytes(Px4 a, uint8_t* p) {
    for (size_t c = 0; c < 4; ++c) p[c] = byte_from_scaled(a.v[c]);
}
#endif

// floor(v) converted to a 32-bit integer with saturation (NaN gives 0), held in 64 bits so that
// the tap to its right or below cannot overflow.
inline int64_t floor_to_i32(float floored) {
    if (floored >= -2147483648.0f && floored < 2147483648.0f) return static_cast<int32_t>(floored);
    if (floored != floored) return 0;
    return floored < 0 ? INT32_MIN : INT32_MAX;
}

inline size_t pixel_offset(int64_t x, int64_t y) {
    return (static_cast<size_t>(y & 255) * 256 + static_cast<size_t>(x & 255)) * 4;
}

// Reads source pixels by canvas position. Taps come in runs inside one tile, so the last tile
// found is kept: the map is searched only when a tap crosses into another tile.
class SourceReader {
  public:
    explicit SourceReader(const TileMap<Tile>& tiles) : tiles_(tiles) {}

    // The bytes of the tile holding pixel (x, y), or null where the layer has no tile. The tile
    // of a negative position has a negative key (arithmetic shift).
    const uint8_t* tile_of(int64_t x, int64_t y) {
        const TileKey key{static_cast<int32_t>(x >> TILE_SHIFT),
                          static_cast<int32_t>(y >> TILE_SHIFT)};
        if (!has_last_ || key != last_key_) {
            const Tile* t = tile_get(tiles_, key);
            last_ = t ? t->px.data() : nullptr;
            last_key_ = key;
            has_last_ = true;
        }
        return last_;
    }

    Px4 pixel(int64_t x, int64_t y) {
        const uint8_t* t = tile_of(x, y);
        return t ? px4_load(t + pixel_offset(x, y)) : px4_zero();
    }

  private:
    const TileMap<Tile>& tiles_;
    TileKey last_key_;
    const uint8_t* last_ = nullptr;
    bool has_last_ = false;
};

// One bilinear sample at source position (u, v) in pixel-centre coordinates.
inline Px4 bilinear(SourceReader& src, float u, float v) {
    const float fu = std::floor(u);
    const float fv = std::floor(v);
    const int64_t x0 = floor_to_i32(fu);
    const int64_t y0 = floor_to_i32(fv);
    const float fx = u - fu;
    const float fy = v - fv;
    Px4 t00, t10, t01, t11;
    if ((x0 & 255) != 255 && (y0 & 255) != 255) {
        // All four taps in one tile.
        const uint8_t* t = src.tile_of(x0, y0);
        if (!t) return px4_zero();
        const uint8_t* p = t + pixel_offset(x0, y0);
        t00 = px4_load(p);
        t10 = px4_load(p + 4);
        t01 = px4_load(p + 256 * 4);
        t11 = px4_load(p + 256 * 4 + 4);
    } else {
        t00 = src.pixel(x0, y0);
        t10 = src.pixel(x0 + 1, y0);
        t01 = src.pixel(x0, y0 + 1);
        t11 = src.pixel(x0 + 1, y0 + 1);
    }
    const Px4 top = px4_lerp(t00, t10, fx);
    const Px4 bottom = px4_lerp(t01, t11, fx);
    return px4_lerp(top, bottom, fy);
}

Shared<Tile> transform_one_tile(const TileMap<Tile>& source, const TransformParams& t, Rect dest,
                                int32_t m, TileKey key) {
    const float c = std::cos(t.rotation);
    const float s = std::sin(t.rotation);
    const float mf = static_cast<float>(m);
    const float samples = static_cast<float>(m * m);
    std::array<float, MAX_SUPERSAMPLING> offsets{};
    for (int32_t k = 0; k < m; ++k) offsets[size_t(k)] = (static_cast<float>(k) + 0.5f) / mf;

    const int64_t tile_x0 = int64_t{key.tx} * TILE_SIZE;
    const int64_t tile_y0 = int64_t{key.ty} * TILE_SIZE;
    const int64_t x_begin = std::max<int64_t>(dest.x0, tile_x0);
    const int64_t x_end = std::min<int64_t>(dest.x1, tile_x0 + TILE_SIZE);
    const int64_t y_begin = std::max<int64_t>(dest.y0, tile_y0);
    const int64_t y_end = std::min<int64_t>(dest.y1, tile_y0 + TILE_SIZE);

    SourceReader src(source);
    Shared<Tile> out;
    uint8_t* out_px = nullptr;  // the new tile's bytes, once a pixel is written
    for (int64_t y = y_begin; y < y_end; ++y) {
        for (int64_t x = x_begin; x < x_end; ++x) {
            Px4 sum = px4_zero();
            for (int32_t ky = 0; ky < m; ++ky) {
                const float ey = (offsets[size_t(ky)] + static_cast<float>(y)) - t.py - t.ty;
                for (int32_t kx = 0; kx < m; ++kx) {
                    const float ex = (offsets[size_t(kx)] + static_cast<float>(x)) - t.px - t.tx;
                    const float u = (ex * c + ey * s) / t.sx + t.px - 0.5f;
                    const float v = (ey * c - ex * s) / t.sy + t.py - 0.5f;
                    sum = px4_add(sum, bilinear(src, u, v));
                }
            }
            const Px4 avg = px4_div(sum, samples);
            // Mostly transparent pixels stay empty, colour included (a NaN average too).
            if (!(px4_alpha(avg) >= 0.5f)) continue;
            if (!out_px) {
                out = Shared<Tile>::zeroed();
                out_px = out.make_mut().px.data();
            }
            px4_store_bytes(avg, out_px + pixel_offset(x, y));
        }
    }
    return out;
}

}  // namespace

int32_t transform_supersampling(const TransformParams& t) {
    const float k = std::min(std::fabs(t.sx), std::fabs(t.sy));
    const int32_t m = sat_cast<int32_t>(std::ceil(1.0f / std::max(k, 0.001f)));
    if (m < 2) return 1;
    return std::min(m, MAX_SUPERSAMPLING);
}

std::vector<Shared<Tile>> transform_tiles(const TileMap<Tile>& source, const TransformParams& t,
                                          Rect dest, int32_t m, std::span<const TileKey> keys) {
    m = std::clamp(m, 1, MAX_SUPERSAMPLING);
    std::vector<Shared<Tile>> out(keys.size());
    parallel_for_each_index(
        keys.size(), [&](size_t i) { out[i] = transform_one_tile(source, t, dest, m, keys[i]); });
    return out;
}

TileMap<Tile> transform_layer(const Layer& layer, const TransformParams& t, uint32_t width,
                              uint32_t height) {
    // An infinite scale with a corner on the pivot gives 0 * inf = NaN; the whole picture would
    // vanish. Such a transform changes nothing.
    if (!all_finite(t)) return layer.tiles;
    // The inverse map divides by the scale.
    if (t.sx == 0.0f || t.sy == 0.0f) return {};
    const std::optional<Rect> box = layer_content_bounds(layer.tiles);
    if (!box) return {};

    const float c = std::cos(t.rotation);
    const float s = std::sin(t.rotation);
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const int32_t cy : {box->y0, box->y1}) {
        for (const int32_t cx : {box->x0, box->x1}) {
            const float x = static_cast<float>(cx);
            const float y = static_cast<float>(cy);
            const float mx = t.px + t.tx + (x - t.px) * t.sx * c - (y - t.py) * t.sy * s;
            const float my = t.py + t.ty + (x - t.px) * t.sx * s + (y - t.py) * t.sy * c;
            min_x = std::min(min_x, mx);
            max_x = std::max(max_x, mx);
            min_y = std::min(min_y, my);
            max_y = std::max(max_y, my);
        }
    }
    const Rect dest{
        std::max(sat_cast<int32_t>(std::floor(min_x)), 0),
        std::max(sat_cast<int32_t>(std::floor(min_y)), 0),
        static_cast<int32_t>(std::min<int64_t>(sat_cast<int32_t>(std::ceil(max_x)), width)),
        static_cast<int32_t>(std::min<int64_t>(sat_cast<int32_t>(std::ceil(max_y)), height)),
    };
    if (dest.x0 >= dest.x1 || dest.y0 >= dest.y1) return {};

    std::vector<TileKey> keys;
    for (int32_t ty = dest.y0 / TILE_SIZE; ty <= (dest.y1 - 1) / TILE_SIZE; ++ty) {
        for (int32_t tx = dest.x0 / TILE_SIZE; tx <= (dest.x1 - 1) / TILE_SIZE; ++tx) {
            keys.push_back({tx, ty});
        }
    }
    const std::vector<Shared<Tile>> tiles =
        transform_tiles(layer.tiles, t, dest, transform_supersampling(t), keys);
    TileMap<Tile> out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (tiles[i]) out.emplace(keys[i], tiles[i]);
    }
    return out;
}

}  // namespace ivelorn
