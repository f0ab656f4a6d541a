#include "engine/stroke_apply.h"

#include <algorithm>
#include <cstring>

#include "engine/dab.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

#if defined(__x86_64__)
#include <immintrin.h>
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
inline void blend_pixel(uint8_t* px, float v, const float* k, bool erase, bool alpha_lock) {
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

// Sixteen pixels at once where the processor has AVX-512: the weights of all sixteen in one
// vector, then four pixels' channels a vector, each lane running blend_pixel_sse2's operations.
// Pixels of weight v <= 0 keep their bytes.
#define IVELORN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
// GCC 12's AVX-512 headers start broadcasts from an undefined vector and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// Pixels 4G..4G+3 of sixteen: lanes 4p..4p+3 hold pixel p's channels, its weight is lane 4G + p.
template <int G>
IVELORN_AVX512 __attribute__((always_inline)) inline __m128i blend4_avx512(__m512i before, __m512 v,
                                                                           __m512 keep, __m512 kk,
                                                                           bool erase,
                                                                           bool alpha_lock) {
    const __m512i spread = _mm512_add_epi32(
        _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0), _mm512_set1_epi32(4 * G));
    const __m512 x = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(before, G)));
    __m512 y;
    if (erase) {
        y = _mm512_mul_ps(x, _mm512_permutexvar_ps(spread, keep));
    } else if (alpha_lock) {
        const __m512 a = _mm512_div_ps(_mm512_permute_ps(x, 0xFF), _mm512_set1_ps(255.0f));
        y = _mm512_add_ps(
            _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(a, kk), x), _mm512_permutexvar_ps(spread, v)),
            x);
    } else {
        y = _mm512_add_ps(_mm512_mul_ps(x, _mm512_permutexvar_ps(spread, keep)),
                          _mm512_mul_ps(kk, _mm512_permutexvar_ps(spread, v)));
    }
    y = _mm512_min_ps(_mm512_max_ps(_mm512_add_ps(y, _mm512_set1_ps(0.5f)), _mm512_setzero_ps()),
                      _mm512_set1_ps(255.0f));
    return _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(y));
}

IVELORN_AVX512 void blend16_avx512(uint8_t* px, const uint16_t* cov, const uint8_t* mask, float o,
                                   const float* k, bool erase, bool alpha_lock) {
    const __m256i c16 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cov));
    __m512 v = _mm512_mul_ps(
        _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(c16)), _mm512_set1_ps(65535.0f)),
        _mm512_set1_ps(o));
    if (mask) {
        const __m128i m8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
        v = _mm512_mul_ps(
            v, _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(m8)), _mm512_set1_ps(255.0f)));
    }
    // Also false for NaN, as in the one-pixel loop.
    const __mmask16 active = _mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_GT_OQ);
    if (active == 0) return;
    const __m512 keep = _mm512_sub_ps(_mm512_set1_ps(1.0f), v);
    const __m512 kk = _mm512_broadcast_f32x4(_mm_loadu_ps(k));
    const __m512i before = _mm512_loadu_si512(px);
    const __m512i after = _mm512_inserti32x4(
        _mm512_inserti32x4(
            _mm512_inserti32x4(
                _mm512_castsi128_si512(blend4_avx512<0>(before, v, keep, kk, erase, alpha_lock)),
                blend4_avx512<1>(before, v, keep, kk, erase, alpha_lock), 1),
            blend4_avx512<2>(before, v, keep, kk, erase, alpha_lock), 2),
        blend4_avx512<3>(before, v, keep, kk, erase, alpha_lock), 3);
    // An alpha-locked paint keeps every alpha byte; pixels of no weight keep all four.
    const __m512i kept =
        alpha_lock && !erase ? _mm512_mask_blend_epi8(0x8888888888888888ull, after, before) : after;
    _mm512_storeu_si512(px, _mm512_mask_blend_epi32(active, before, kept));
}
#pragma GCC diagnostic pop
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
    [[maybe_unused]] const DabKernel kernel = dab_kernel_in_use();
    for (size_t group = 0; group < TILE_PIXELS; group += 32) {
        // Most of a tile is usually untouched: skip 32 zero coverage values at a time.
        uint64_t bits[8];
        std::memcpy(bits, cov->v.data() + group, sizeof bits);
        if ((bits[0] | bits[1] | bits[2] | bits[3] | bits[4] | bits[5] | bits[6] | bits[7]) == 0) {
            continue;
        }
#if defined(__x86_64__)
        if (kernel == DabKernel::Avx512) {
            for (size_t i = group; i < group + 32; i += 16) {
                blend16_avx512(pixels + i * 4, cov->v.data() + i,
                               mask ? mask->v.data() + i : nullptr, o, kc, stroke.erase,
                               stroke.alpha_lock);
            }
            continue;
        }
#endif
        for (size_t i = group; i < group + 32; ++i) {
            const uint16_t c = cov->v[i];
            if (c == 0) continue;
            float v = static_cast<float>(c) / 65535.0f * o;
            if (mask) v *= static_cast<float>(mask->v[i]) / 255.0f;
            // Also skips v = 0 without a selection (which changes nothing) and a NaN opacity.
            if (!(v > 0.0f)) continue;
            uint8_t* px = pixels + i * 4;
#if defined(__x86_64__)
            if (kernel != DabKernel::Scalar) {
                blend_pixel_sse2(px, v, kc, stroke.erase, stroke.alpha_lock);
                continue;
            }
#endif
            blend_pixel(px, v, kc, stroke.erase, stroke.alpha_lock);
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
