#include "engine/stroke_apply.h"

#include <algorithm>
#include <cstring>

#include "engine/numeric.h"
#include "engine/parallel.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace ivelorn {
namespace {

bool all_transparent(const Tile& t) {
    for (size_t i = 0; i < TILE_PIXELS; ++i) {
        if (t.px[i * 4 + 3] != 0) return false;
    }
    return true;
}

// One pixel with stroke weight v > 0; k is the stroke colour with 255 as its alpha.
// Erase: every channel x becomes x (1 - v). Alpha-locked paint: each colour x moves towards the
// colour premultiplied by the pixel's alpha, (A k - x) v + x; alpha stays. Paint: source-over of
// the opaque colour, x (1 - v) + k v, alpha included (k = 255). Every result is written as
// clamp(y + 0.5, 0, 255) truncated.
[[maybe_unused]] inline void blend_pixel(uint8_t* px, float v, const float* k, bool erase,
                                         bool alpha_lock) {
    if (erase) {
        const float keep = 1.0f - v;
        for (int ch = 0; ch < 4; ++ch) px[ch] = byte_from_scaled(px[ch] * keep);
    } else if (alpha_lock) {
        const float a = static_cast<float>(px[3]) / 255.0f;
        for (int ch = 0; ch < 3; ++ch) {
            const float x = px[ch];
            px[ch] = byte_from_scaled((a * k[ch] - x) * v + x);
        }
    } else {
        const float keep = 1.0f - v;
        for (int ch = 0; ch < 4; ++ch) px[ch] = byte_from_scaled(px[ch] * keep + k[ch] * v);
    }
}

#if defined(__x86_64__)
// The same, the four channels in one vector: each lane runs the scalar operations in the same
// order, so the bytes are identical.
inline void blend_pixel_sse2(uint8_t* px, float v, const float* k, bool erase, bool alpha_lock) {
    int32_t packed;
    std::memcpy(&packed, px, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
    const __m128 x = _mm_cvtepi32_ps(wide);
    const __m128 vv = _mm_set1_ps(v);
    const __m128 kk = _mm_loadu_ps(k);
    __m128 y;
    if (erase) {
        y = _mm_mul_ps(x, _mm_set1_ps(1.0f - v));
    } else if (alpha_lock) {
        const __m128 a = _mm_set1_ps(static_cast<float>(px[3]) / 255.0f);
        y = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(a, kk), x), vv), x);
    } else {
        y = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.0f - v)), _mm_mul_ps(kk, vv));
    }
    // clamp(y + 0.5, 0, 255), truncated: the same as byte_from_scaled for finite values.
    y = _mm_min_ps(_mm_max_ps(_mm_add_ps(y, _mm_set1_ps(0.5f)), _mm_setzero_ps()),
                   _mm_set1_ps(255.0f));
    const __m128i q = _mm_cvttps_epi32(y);
    const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, zero), zero));
    const uint8_t alpha = px[3];
    std::memcpy(px, &out, 4);
    if (alpha_lock && !erase) px[3] = alpha;
}
#endif

}  // namespace

void apply_stroke_tile(const Stroke& stroke, int32_t tx, int32_t ty, uint8_t* pixels) {
    const TileKey key{tx, ty};
    const CoverageTile* cov = tile_get(stroke.coverage, key);
    if (!cov) return;
    const MaskTile* mask = nullptr;
    if (stroke.selection) {
        mask = tile_get(*stroke.selection, key);
        if (!mask) return;  // nothing is painted outside the selected tiles
    }
    if (stroke.erase && stroke.alpha_lock) return;  // erasing cannot touch a locked alpha

    const float o = std::clamp(stroke.brush.opacity, 0.0f, 1.0f);
    const float kc[4] = {static_cast<float>(stroke.colour.r), static_cast<float>(stroke.colour.g),
                         static_cast<float>(stroke.colour.b), 255.0f};
    for (size_t group = 0; group < TILE_PIXELS; group += 32) {
        // Most of a tile is usually untouched: skip 32 zero coverage values at a time.
        uint64_t bits[8];
        std::memcpy(bits, cov->v.data() + group, sizeof bits);
        if ((bits[0] | bits[1] | bits[2] | bits[3] | bits[4] | bits[5] | bits[6] | bits[7]) == 0) {
            continue;
        }
        for (size_t i = group; i < group + 32; ++i) {
            const uint16_t c = cov->v[i];
            if (c == 0) continue;
            float v = static_cast<float>(c) / 65535.0f * o;
            if (mask) v *= static_cast<float>(mask->v[i]) / 255.0f;
            // Also skips v = 0 without a selection (which changes nothing) and a NaN opacity.
            if (!(v > 0.0f)) continue;
            uint8_t* px = pixels + i * 4;
#if defined(__x86_64__)
            blend_pixel_sse2(px, v, kc, stroke.erase, stroke.alpha_lock);
#else
            blend_pixel(px, v, kc, stroke.erase, stroke.alpha_lock);
#endif
        }
    }
}

std::vector<TileKey> commit_stroke(const Stroke& stroke, Layer& layer) {
    std::vector<TileKey> keys;
    keys.reserve(stroke.coverage.size());
    for (const auto& [k, t] : stroke.coverage) keys.push_back(k);
    std::sort(keys.begin(), keys.end());

    // Writable tiles first (the map is not safe to change from several threads), then the pixel
    // work on the pool, one tile per task.
    const bool only_existing = stroke.erase || stroke.alpha_lock;
    const bool changes_nothing = stroke.erase && stroke.alpha_lock;
    std::vector<std::pair<TileKey, Tile*>> work;
    work.reserve(keys.size());
    for (const TileKey k : keys) {
        // Coverage filled by other tools is held to the same rule as dabs, so no layer tile is
        // ever made off the canvas.
        if (changes_nothing || !tile_in_canvas(stroke.width, stroke.height, k)) continue;
        if (only_existing && !layer.tiles.contains(k)) continue;  // empty space stays empty
        work.emplace_back(k, &layer_tile_mut(layer, k.tx, k.ty));
    }
    parallel_for_each_index(work.size(), [&](size_t i) {
        apply_stroke_tile(stroke, work[i].first.tx, work[i].first.ty, work[i].second->px.data());
    });

    if (stroke.erase) {
        std::erase_if(layer.tiles,
                      [](const auto& entry) { return all_transparent(*entry.second); });
    }
    return keys;
}

}  // namespace ivelorn
