#include "engine/gradient.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/fill_blend.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {

GradientParams gradient_params(bool radial, Vec2 start, Vec2 end) {
    GradientParams p;
    p.radial = radial;
    p.start = start;
    p.delta = {end.x - start.x, end.y - start.y};
    p.squared_length = std::max(p.delta.x * p.delta.x + p.delta.y * p.delta.y, 0.001f);
    p.length = std::sqrt(p.squared_length);
    return p;
}

namespace {

// The coverage of one tile row (256 pixels at canvas row `y`, from canvas column x0), pixel by
// pixel: the rule as stated, for any parameters.
void coverage_row_plain(uint16_t* out, int32_t x0, int32_t y, const GradientParams& p) {
    const float py = float(y) + 0.5f - p.start.y;
    for (int32_t i = 0; i < TILE_SIZE; ++i) {
        const float px = float(x0 + i) + 0.5f - p.start.x;
        const float t = p.radial ? std::hypot(px, py) / p.length
                                 : (px * p.delta.x + py * p.delta.y) / p.squared_length;
        const float v = std::min(1.0f, std::max(0.0f, t));
        const float cover = (1.0f - (3.0f - 2.0f * v) * (v * v)) * 65535.0f;
        out[i] = uint16_t(std::clamp(sat_cast<int32_t>(cover), 0, 65535));
    }
}

#if defined(__x86_64__)
// The same four pixels at a time with SSE2, every lane computing the plain rule's operations in
// its order (no fused multiply-add), so the values are the same:
//   - hypot as the square root, in double, of the sum of the squares in double: what the C library
//     computes for finite operands (the squares of floats are exact in double);
//   - the float-to-integer step as a truncation: the smoothstep keeps the value within -1..65535,
//     where truncation and the saturating cast agree, and the result is 0..65535 already.
// Only for finite parameters, where every pixel's operands are finite.
void coverage_row_sse2(uint16_t* out, int32_t x0, int32_t y, const GradientParams& p) {
    const float py = float(y) + 0.5f - p.start.y;
    const __m128 half = _mm_set1_ps(0.5f), start_x = _mm_set1_ps(p.start.x);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f);
    const __m128 full = _mm_set1_ps(65535.0f);
    const __m128 delta_x = _mm_set1_ps(p.delta.x), py_delta_y = _mm_set1_ps(py * p.delta.y);
    const __m128 squared_length = _mm_set1_ps(p.squared_length), length = _mm_set1_ps(p.length);
    const __m128d py2 = _mm_set1_pd(double(py) * double(py));
    alignas(16) int32_t whole[TILE_SIZE];
    for (int32_t i = 0; i < TILE_SIZE; i += 4) {
        const __m128i x = _mm_add_epi32(_mm_set1_epi32(x0 + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m128 px = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(x), half), start_x);
        __m128 t;
        if (p.radial) {
            const __m128d lo = _mm_cvtps_pd(px);
            const __m128d hi = _mm_cvtps_pd(_mm_movehl_ps(px, px));
            const __m128 d =
                _mm_movelh_ps(_mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(lo, lo), py2))),
                              _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(hi, hi), py2))));
            t = _mm_div_ps(d, length);
        } else {
            t = _mm_div_ps(_mm_add_ps(_mm_mul_ps(px, delta_x), py_delta_y), squared_length);
        }
        // max(t, 0) gives 0 for NaN, like std::max(0.0f, t); min(v, 1) as std::min(1.0f, v).
        const __m128 v = _mm_min_ps(_mm_max_ps(t, zero), one);
        const __m128 cover = _mm_mul_ps(
            _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(three, _mm_mul_ps(two, v)), _mm_mul_ps(v, v))),
            full);
        _mm_store_si128(reinterpret_cast<__m128i*>(whole + i), _mm_cvttps_epi32(cover));
    }
    for (int32_t i = 0; i < TILE_SIZE; ++i) out[i] = uint16_t(std::clamp(whole[i], 0, 65535));
}
#endif

bool finite_params(const GradientParams& p) {
    return std::isfinite(p.start.x) && std::isfinite(p.start.y) && std::isfinite(p.delta.x) &&
           std::isfinite(p.delta.y) && std::isfinite(p.squared_length) && std::isfinite(p.length);
}

}  // namespace

std::vector<std::pair<TileKey, Shared<CoverageTile>>> gradient_mask_tiles(
    const std::vector<TileKey>& keys, const GradientParams& p) {
    auto row = coverage_row_plain;
#if defined(__x86_64__)
    if (finite_params(p)) row = coverage_row_sse2;
#endif
    return parallel_map_ordered(keys, [&](TileKey k) {
        TileMap<CoverageTile> one;
        CoverageTile& t = tile_mut(one, k);
        for (int32_t l = 0; l < TILE_SIZE; ++l) {
            row(&t.v[size_t(l) * 256], k.tx * TILE_SIZE, k.ty * TILE_SIZE + l, p);
        }
        return std::pair{k, std::move(one.begin()->second)};
    });
}

std::vector<TileKey> fill_selection(Document& doc, uint32_t colour) {
    FillBlend blend = fill_blend_new(doc, colour);
    const std::vector<uint8_t> full(doc.width, 255);
    for (uint32_t y = 0; y < doc.height; ++y) fill_blend_row(blend, int32_t(y), 0, full);
    return fill_blend_keys(blend);
}

}  // namespace ivelorn
