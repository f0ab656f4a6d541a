// One dab: its size, strength and position from the pressure and the brush, its symmetry copies,
// and each copy's footprint accumulated into the stroke's coverage tiles.
//
// The per-pixel values are exact to the bit (a replay must reproduce a stroke), so the fast paths
// below only skip work whose outcome is known and precompute per-dab and per-row terms with the
// very same f32 operations as the per-pixel formula.
//
// Sections:
//   grain terms               the paper grain split into per-column and per-row terms
//   one dab's constants       the shape shared by a dab's copies, the footprint's outer edge
//   storing coverage          one pixel's coverage kept as build-up or maximum
//   four lanes                footprint and store for four pixels (SSE2)
//   footprint, scalar         the per-pixel formula the vector forms follow
//   a row of four lanes       the short last group of a row, a row four pixels at a time
//   grain rows                a row's grain gain, scalar
//   a row's place             where a row of a copy's box lands in a coverage tile
//   AVX2 and AVX-512 kernels  grain and stamping for eight and sixteen pixels (dab_kernels.inc)
//   kernel choice             which kernel the processor runs
//   rows in a tile            a copy's rows that fall in one coverage tile, per kernel
//   one copy                  a copy's box, its column terms and its tiles
//   symmetry copies           where a dab is repeated, in fixed order
//   entry points              kernel availability, the grain texture, stamp_dab
#include "engine/dab.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/numeric.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "engine/simd_lanes.h"
#endif

namespace ivelorn {
namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float NEG_DEG_TO_RAD = -0.017453292f;

float lerp(float a, float b, float w) {
    return a + (b - a) * w;
}

// ---- grain terms -----------------------------------------------------------------------------

// The grain texture is separable into per-column and per-row terms: the lattice cell, its two
// hashed coordinates and the smoothstep weight of each axis, for both scales. A row of grain then
// costs eight lattice hashes per pixel, with exactly the operations of grain_texture.
constexpr uint32_t GRAIN_MUL_X = 0x8DA6B343u;
constexpr uint32_t GRAIN_MUL_Y = 0xD8163841u;
constexpr float GRAIN_SCALES[2] = {1.7f, 4.3f};

struct GrainAxis {
    uint32_t h0;  // cell * multiplier
    uint32_t h1;  // (cell + 1) * multiplier
    float w;      // smoothstep weight within the cell
};

GrainAxis grain_axis(int32_t p, float scale, uint32_t mul) {
    const float f = static_cast<float>(p) / scale;
    const int32_t i = sat_cast<int32_t>(std::floor(f));
    const float r = f - static_cast<float>(i);
    const uint32_t u = static_cast<uint32_t>(i);
    return {u * mul, (u + 1) * mul, (3.0f - 2.0f * r) * (r * r)};
}

inline float grain_hash(uint32_t v) {
    v ^= v >> 13;
    v *= 0x85EBCA6Bu;
    return static_cast<float>((v & 0xFFFFu) ^ (v >> 16)) / 65535.0f;
}

inline float grain_cell(const GrainAxis& x, const GrainAxis& y) {
    return lerp(lerp(grain_hash(x.h0 ^ y.h0), grain_hash(x.h1 ^ y.h0), x.w),
                lerp(grain_hash(x.h0 ^ y.h1), grain_hash(x.h1 ^ y.h1), x.w), y.w);
}

inline float grain_from(float v1, float v2) {
    return std::clamp((0.6f * v1 + 0.4f * v2 - 0.5f) * 1.8f + 0.5f, 0.0f, 1.0f);
}

// Per-column grain terms of a box, structure of arrays for the vector form.
struct GrainColumns {
    std::vector<uint32_t> h0[2], h1[2];
    std::vector<float> w[2];
};

// ---- one dab's constants ---------------------------------------------------------------------

// The constants of one dab, shared by its copies.
struct DabShape {
    float radius;    // working radius R
    float outer;     // R + 0.5
    float inner;     // hardness * R
    float falloff;   // max(R - inner, 0.5)
    float strength;  // flow, scaled down for dabs under 1 px
    float roundness;
    float grain;
    bool buildup;
};

struct DabCopy {
    float x;
    float y;
    float angle;  // degrees
};

// The smallest f32 whose square root is at least `outer`: sqrt(s) < outer exactly when
// s < threshold, so finding the footprint's ends needs no square root.
float outer_threshold_search(float outer) {
    float t = outer * outer;
    if (!std::isfinite(t)) return t;
    while (t > 0.0f && std::sqrt(std::nextafter(t, 0.0f)) >= outer) t = std::nextafter(t, 0.0f);
    while (std::sqrt(t) < outer) t = std::nextafter(t, INFINITY);
    return t;
}

// The same, remembered: consecutive dabs of a stroke mostly share their size.
float outer_threshold(float outer) {
    thread_local float last_outer = NAN, last_threshold = NAN;
    if (outer == last_outer) return last_threshold;
    last_outer = outer;
    last_threshold = outer_threshold_search(outer);
    return last_threshold;
}

// One row of a copy's footprint: per-column terms (indexed from the box's first column) and the
// row's own terms. Column arrays carry VEC_PAD readable values past the box.
struct RowTerms {
    const float* dx2;   // dx * dx (round footprint)
    const float* cdx;   // cos(theta) * dx (elliptical footprint)
    const float* sdx;   // sin(theta) * dx
    const float* gain;  // 1 - (1 - g) * grain per column of this row, or null
    float dy2;
    float sdy;  // sin(theta) * dy
    float cdy;  // cos(theta) * dy
};
constexpr size_t VEC_PAD = 8;

// ---- storing coverage ------------------------------------------------------------------------

// Storing one pixel's coverage a >= 0. Both forms give exactly the written rule
// (c = stored / 65535; build-up c + a (1 - c), otherwise max(c, a); stored = trunc(clamp(min(c', 1)
// * 65535, 0, 65535))), and a = 0 leaves the value as it was: every 16-bit value survives the
// /65535 and *65535 round trip, and the conversion is monotone, so max(c, a) stored back is the
// larger of the old value and a's own stored value.
template <bool Buildup>
inline uint16_t store_value(uint16_t stored, float a) {
    const float old = static_cast<float>(stored);
    float v;
    if constexpr (Buildup) {
        const float c = old / 65535.0f;
        const float next = c + a * (1.0f - c);
        v = std::max(std::min(std::min(next, 1.0f) * 65535.0f, 65535.0f), 0.0f);
    } else {
        v = std::max(std::min(std::max(std::min(a, 1.0f) * 65535.0f, 0.0f), 65535.0f), old);
    }
    return static_cast<uint16_t>(v);  // within 0..65535 after the clamp; a is never NaN
}

// ---- four lanes ------------------------------------------------------------------------------

#if defined(__x86_64__)
// Four pixels at a time. Every lane runs the same IEEE f32 operations as the scalar formula
// (min, max, add, sub, mul, div and sqrt are exactly rounded alike), so the bits do not change.
template <bool Round, bool Grain>
inline __m128 footprint4(const DabShape& s, const RowTerms& t, size_t i) {
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 d;
    if constexpr (Round) {
        d = _mm_sqrt_ps(_mm_add_ps(_mm_loadu_ps(t.dx2 + i), _mm_set1_ps(t.dy2)));
    } else {
        const __m128 u = _mm_sub_ps(_mm_loadu_ps(t.cdx + i), _mm_set1_ps(t.sdy));
        const __m128 v = _mm_div_ps(_mm_add_ps(_mm_loadu_ps(t.sdx + i), _mm_set1_ps(t.cdy)),
                                    _mm_set1_ps(s.roundness));
        d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v)));
    }
    const __m128 outer = _mm_set1_ps(s.outer);
    const __m128 inner = _mm_set1_ps(s.inner);
    __m128 a = _mm_min_ps(_mm_sub_ps(outer, d), one);
    const __m128 tt = _mm_min_ps(_mm_div_ps(_mm_sub_ps(d, inner), _mm_set1_ps(s.falloff)), one);
    const __m128 smooth =
        _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), tt)),
                                   _mm_mul_ps(tt, tt)));
    const __m128 beyond = _mm_cmpgt_ps(d, inner);
    a = _mm_or_ps(_mm_and_ps(beyond, _mm_min_ps(a, smooth)), _mm_andnot_ps(beyond, a));
    a = _mm_mul_ps(a, _mm_set1_ps(s.strength));
    if constexpr (Grain) a = _mm_mul_ps(a, _mm_loadu_ps(t.gain + i));
    // Outside the footprint (and a <= 0) the coverage is 0, which stores nothing.
    const __m128 keep = _mm_and_ps(_mm_cmplt_ps(d, outer), _mm_cmpgt_ps(a, _mm_setzero_ps()));
    return _mm_and_ps(keep, a);
}

template <bool Buildup>
inline void store4(uint16_t* p, __m128 a) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(65535.0f);
    const __m128i old16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128 old = _mm_cvtepi32_ps(_mm_unpacklo_epi16(old16, _mm_setzero_si128()));
    __m128 v;
    if constexpr (Buildup) {
        const __m128 c = _mm_div_ps(old, full);
        const __m128 next = _mm_add_ps(c, _mm_mul_ps(a, _mm_sub_ps(one, c)));
        v = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_min_ps(next, one), full), full), _mm_setzero_ps());
    } else {
        v = _mm_max_ps(
            _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_min_ps(a, one), full), _mm_setzero_ps()), full),
            old);
    }
    // 0..65535 to 16 bits without SSE4.1's unsigned pack: shift into the signed range and back.
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i packed =
        _mm_packs_epi32(_mm_sub_epi32(_mm_cvttps_epi32(v), bias), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                     _mm_xor_si128(packed, _mm_set1_epi16(static_cast<int16_t>(0x8000))));
}
#endif

// ---- footprint, scalar -----------------------------------------------------------------------

// Scalar form of the footprint for one column (the reference the vector form follows).
template <bool Round, bool Grain>
inline float footprint1(const DabShape& s, const RowTerms& t, size_t i) {
    float d;
    if constexpr (Round) {
        d = std::sqrt(t.dx2[i] + t.dy2);
    } else {
        const float u = t.cdx[i] - t.sdy;
        const float v = (t.sdx[i] + t.cdy) / s.roundness;
        d = std::sqrt(u * u + v * v);
    }
    if (!(d < s.outer)) return 0.0f;
    float a = std::min(s.outer - d, 1.0f);
    if (d > s.inner) {
        const float tt = std::min((d - s.inner) / s.falloff, 1.0f);
        a = std::min(a, 1.0f - (3.0f - 2.0f * tt) * (tt * tt));
    }
    a *= s.strength;
    if constexpr (Grain) a *= t.gain[i];
    return a > 0.0f ? a : 0.0f;
}

// Columns [lo, hi) of one row; `out` points at column lo's coverage value.
template <bool Round, bool Buildup, bool Grain>
void stamp_row_scalar(const DabShape& s, const RowTerms& t, size_t lo, size_t hi, uint16_t* out) {
    for (size_t i = lo; i < hi; ++i) {
        out[i - lo] = store_value<Buildup>(out[i - lo], footprint1<Round, Grain>(s, t, i));
    }
}

// ---- a row of four lanes ---------------------------------------------------------------------

#if defined(__x86_64__)
// The last group of a row, n values shorter than a vector. The vector is stored straight into
// the tile when it still fits in the tile row (the lanes past hi lie outside the footprint, where
// the coverage is 0 and the store keeps the old values), otherwise into a small buffer holding the
// group's values, copied back by `finish`.
template <size_t W>
struct TailStore {
    uint16_t* p;
    size_t n;
    bool direct;
    alignas(32) uint16_t buf[W] = {};

    TailStore(uint16_t* p, size_t n, size_t room) : p(p), n(n), direct(W <= room) {
        if (direct) return;
        for (size_t j = 0; j < W; ++j) {
            if (j < n) buf[j] = p[j];
        }
    }
    uint16_t* target() { return direct ? p : buf; }
    void finish() {
        if (direct) return;
        for (size_t j = 0; j < W; ++j) {
            if (j < n) p[j] = buf[j];
        }
    }
};

template <bool Round, bool Buildup, bool Grain>
void stamp_row_sse2(const DabShape& s, const RowTerms& t, size_t lo, size_t hi, uint16_t* out,
                    size_t room) {
    size_t i = lo;
    for (; i + 4 <= hi; i += 4) store4<Buildup>(out + (i - lo), footprint4<Round, Grain>(s, t, i));
    if (i < hi) {
        TailStore<4> tail(out + (i - lo), hi - i, room - (i - lo));
        store4<Buildup>(tail.target(), footprint4<Round, Grain>(s, t, i));
        tail.finish();
    }
}
#endif

// ---- grain rows ------------------------------------------------------------------------------

// The grain's row terms of canvas row py, for both scales.
std::array<GrainAxis, 2> grain_rows(int64_t py) {
    return {grain_axis(static_cast<int32_t>(py), GRAIN_SCALES[0], GRAIN_MUL_Y),
            grain_axis(static_cast<int32_t>(py), GRAIN_SCALES[1], GRAIN_MUL_Y)};
}

// gain[i] = 1 - (1 - g) * grain for box columns [lo, hi) of one row.
void grain_row_scalar(const GrainColumns& gc, const GrainAxis* row, size_t lo, size_t hi,
                      float grain, float* gain) {
    for (size_t i = lo; i < hi; ++i) {
        float v[2];
        for (int o = 0; o < 2; ++o) {
            v[o] = grain_cell({gc.h0[o][i], gc.h1[o][i], gc.w[o][i]}, row[o]);
        }
        gain[i] = 1.0f - (1.0f - grain_from(v[0], v[1])) * grain;
    }
}

// ---- a row's place ---------------------------------------------------------------------------

// The rows of one copy's box that fall in one tile.
struct TileRows {
    int64_t x0, y0;         // the box's first column and row on the canvas
    int64_t py0, py1;       // the canvas rows inside the tile
    int32_t c0, c1;         // the box columns inside the tile
    int64_t tx;             // the tile's column
    const int32_t* lo;      // per box row: the first column inside the footprint
    const int32_t* hi;      // and the column past its last
    uint16_t* values;       // the tile's coverage
    float* gain;            // the grain gain row, filled row by row (RowTerms::gain reads it)
    float y, sin_t, cos_t;  // the copy's centre row and rotation
};

// Row py of a tile: the box columns [lo, hi) to stamp, where column lo lands in the tile and the
// values from there to the end of its tile row.
struct RowPlace {
    size_t lo, hi;
    uint16_t* out;
    size_t room;
};

// Row py's place and its terms in t; lo == hi when the row has nothing to stamp.
__attribute__((always_inline)) inline RowPlace place_row(const TileRows& job, int64_t py,
                                                         RowTerms& t) {
    const size_t r = static_cast<size_t>(py - job.y0);
    const int32_t lo = std::max(job.c0, job.lo[r]);
    const int32_t hi = std::min(job.c1, job.hi[r]);
    if (lo >= hi) return {0, 0, nullptr, 0};
    const float dy = (static_cast<float>(py) + 0.5f) - job.y;
    t.dy2 = dy * dy;
    t.sdy = job.sin_t * dy;
    t.cdy = job.cos_t * dy;
    // Box column i is tile column x0 + i - tx * 256.
    uint16_t* out = job.values + static_cast<size_t>(py & 255) * 256 +
                    static_cast<size_t>(job.x0 + lo - job.tx * TILE_SIZE);
    const size_t room = static_cast<size_t>(TILE_SIZE - ((job.x0 + lo) & 255));
    return {size_t(lo), size_t(hi), out, room};
}

// ---- AVX2 and AVX-512 kernels ----------------------------------------------------------------

// stamp_rows and grain_row for eight and sixteen pixels at a time, in namespaces avx2 and avx512
// (chosen at run time).
#if defined(__x86_64__)
#define KERNELS_FILE "engine/dab_kernels.inc"
#define KERNELS_WIDE_ONLY
#include "engine/per_instruction_set.inc"
#undef KERNELS_WIDE_ONLY
#undef KERNELS_FILE
#endif

// ---- kernel choice ---------------------------------------------------------------------------

std::atomic<DabKernel> g_kernel{DabKernel::Best};

}  // namespace

DabKernel dab_kernel_in_use() {
    const DabKernel k = g_kernel.load(std::memory_order_relaxed);
#if defined(__x86_64__)
    if (k == DabKernel::Best) {
        static const DabKernel best = dab_kernel_available(DabKernel::Avx512) ? DabKernel::Avx512
                                      : dab_kernel_available(DabKernel::Avx2) ? DabKernel::Avx2
                                                                              : DabKernel::Sse2;
        return best;
    }
    return dab_kernel_available(k) ? k : DabKernel::Scalar;
#else
    return DabKernel::Scalar;
#endif
}

namespace {

// ---- rows in a tile --------------------------------------------------------------------------

// The rows of one copy's box that fall in one tile, for the kernels below AVX2. `room` in
// stamp_row: the values from `out` to the end of its tile row.
template <bool Round, bool Buildup, bool Grain>
void stamp_row(DabKernel k, const DabShape& s, const RowTerms& t, size_t lo, size_t hi,
               uint16_t* out, size_t room) {
#if defined(__x86_64__)
    if (k == DabKernel::Sse2) return stamp_row_sse2<Round, Buildup, Grain>(s, t, lo, hi, out, room);
#endif
    (void)k;
    (void)room;
    stamp_row_scalar<Round, Buildup, Grain>(s, t, lo, hi, out);
}

template <bool Round, bool Buildup, bool Grain>
void stamp_rows(DabKernel kernel, const DabShape& s, const TileRows& job, RowTerms t,
                const GrainColumns& gc) {
    for (int64_t py = job.py0; py < job.py1; ++py) {
        const RowPlace p = place_row(job, py, t);
        if (p.lo >= p.hi) continue;
        if constexpr (Grain)
            grain_row_scalar(gc, grain_rows(py).data(), p.lo, p.hi, s.grain, job.gain);
        stamp_row<Round, Buildup, Grain>(kernel, s, t, p.lo, p.hi, p.out, p.room);
    }
}

// The same with the widest kernel the processor runs.
template <bool Round, bool Buildup, bool Grain>
void stamp_rows_with(DabKernel kernel, const DabShape& s, const TileRows& job, RowTerms t,
                     const GrainColumns& gc) {
#if defined(__x86_64__)
    if (kernel == DabKernel::Avx512) {
        return avx512::stamp_rows<Round, Buildup, Grain>(s, job, t, gc);
    }
    if (kernel == DabKernel::Avx2) return avx2::stamp_rows<Round, Buildup, Grain>(s, job, t, gc);
#endif
    stamp_rows<Round, Buildup, Grain>(kernel, s, job, t, gc);
}

// ---- one copy --------------------------------------------------------------------------------

// Scratch rows of one copy, reused between dabs.
struct Scratch {
    std::vector<float> dx2, cdx, sdx, gain;
    GrainColumns grain;
    std::vector<int32_t> lo, hi;  // per row: the columns inside the round footprint
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

// The writable coverage tile at `key`, which the stroke's `touched` set then holds.
CoverageTile& coverage_tile(Stroke& stroke, TileKey key, DabTiles& tiles) {
    DabTiles::Entry& e = tiles.entries[size_t((key.ty & 1) * 2 + (key.tx & 1))];
    if (e.tile && e.key == key) return *e.tile;
    CoverageTile& tile = tile_mut(stroke.coverage, key);
    stroke.touched.insert(key);
    e = {key, &tile};
    return tile;
}

template <bool Buildup, bool Grain>
void stamp_copy(Stroke& stroke, const DabShape& shape, const DabCopy& q, DabTiles& tiles) {
    // Box arithmetic in 64 bits: the canvas width is unsigned and must never meet a negative i32.
    const float r1 = shape.radius;
    const int64_t x0 = std::max<int64_t>(0, sat_cast<int32_t>(std::floor(q.x - r1 - 1.0f)));
    const int64_t y0 = std::max<int64_t>(0, sat_cast<int32_t>(std::floor(q.y - r1 - 1.0f)));
    const int64_t x1 =
        std::min<int64_t>(stroke.width, sat_cast<int32_t>(std::ceil(q.x + r1 + 1.0f)));
    const int64_t y1 =
        std::min<int64_t>(stroke.height, sat_cast<int32_t>(std::ceil(q.y + r1 + 1.0f)));
    if (x0 >= x1 || y0 >= y1) return;

    const size_t cols = static_cast<size_t>(x1 - x0);
    const size_t rows = static_cast<size_t>(y1 - y0);
    Scratch& sc = scratch();
    const DabKernel kernel = dab_kernel_in_use();
    const bool round = !(shape.roundness < 1.0f);
    float cos_t = 1.0f, sin_t = 0.0f;
    sc.lo.resize(rows);
    sc.hi.resize(rows);
    if (round) {
        sc.dx2.resize(cols + VEC_PAD);
        for (size_t i = 0; i < cols; ++i) {
            const float dx = (static_cast<float>(x0 + static_cast<int64_t>(i)) + 0.5f) - q.x;
            sc.dx2[i] = dx * dx;
        }
        if (kernel == DabKernel::Avx512 && cols <= 32 && !Grain) {
            // A row of a small dab is one or two vectors whose masked lanes cost nothing: the
            // whole box is stamped, the pixels outside the footprint keeping their values. (Not
            // with grain, whose texture costs by the pixel.)
            std::fill(sc.lo.begin(), sc.lo.end(), 0);
            std::fill(sc.hi.begin(), sc.hi.end(), static_cast<int32_t>(cols));
        } else {
            // The column nearest the centre, where dx * dx is least. Below 2^22 px the squares rise
            // strictly on both sides of it, so a walk from the estimate finds it; farther out the
            // rounding may flatten them into steps, and only a full search is sure.
            const int32_t n = static_cast<int32_t>(cols);
            int32_t ic = 0;
            if (std::fabs(q.x) < 4194304.0f) {
                ic = static_cast<int32_t>(std::clamp<int64_t>(
                    sat_cast<int64_t>(std::floor(q.x)) - x0, 0, int64_t{n} - 1));
                while (ic > 0 && sc.dx2[size_t(ic - 1)] < sc.dx2[size_t(ic)]) --ic;
                while (ic + 1 < n && sc.dx2[size_t(ic + 1)] < sc.dx2[size_t(ic)]) ++ic;
            } else {
                ic = static_cast<int32_t>(std::min_element(sc.dx2.begin(), sc.dx2.begin() + n) -
                                          sc.dx2.begin());
            }
            // Padding past the box reads as infinitely far, outside any footprint.
            std::fill_n(sc.dx2.begin() + static_cast<ptrdiff_t>(cols), VEC_PAD, INFINITY);
            // Along a row the distance only grows away from the column nearest the centre, so the
            // pixels inside the footprint form one run; find its ends with the exact test.
            const float limit = outer_threshold(shape.outer);
            int32_t lo = ic, hi = ic + 1;
            for (size_t r = 0; r < rows; ++r) {
                const float dy = (static_cast<float>(y0 + static_cast<int64_t>(r)) + 0.5f) - q.y;
                const float dy2 = dy * dy;
                auto inside = [&](int32_t i) { return sc.dx2[size_t(i)] + dy2 < limit; };
                if (!inside(ic)) {
                    sc.lo[r] = sc.hi[r] = 0;
                    continue;
                }
                lo = std::min(lo, ic);
                hi = std::max(hi, ic + 1);
                while (lo > 0 && inside(lo - 1)) --lo;
                while (!inside(lo)) ++lo;
                while (hi < n && inside(hi)) ++hi;
                while (!inside(hi - 1)) --hi;
                sc.lo[r] = lo;
                sc.hi[r] = hi;
            }
        }
    } else {
        std::fill(sc.lo.begin(), sc.lo.end(), 0);
        std::fill(sc.hi.begin(), sc.hi.end(), static_cast<int32_t>(cols));
        const float theta = q.angle * NEG_DEG_TO_RAD;
        cos_t = std::cos(theta);
        sin_t = std::sin(theta);
        sc.cdx.assign(cols + VEC_PAD, INFINITY);
        sc.sdx.assign(cols + VEC_PAD, INFINITY);
        for (size_t i = 0; i < cols; ++i) {
            const float dx = (static_cast<float>(x0 + static_cast<int64_t>(i)) + 0.5f) - q.x;
            sc.cdx[i] = cos_t * dx;
            sc.sdx[i] = sin_t * dx;
        }
    }
    if constexpr (Grain) {
        sc.gain.assign(cols + VEC_PAD, 0.0f);
        for (int o = 0; o < 2; ++o) {
            sc.grain.h0[o].resize(cols);
            sc.grain.h1[o].resize(cols);
            sc.grain.w[o].resize(cols);
            for (size_t i = 0; i < cols; ++i) {
                const GrainAxis ax = grain_axis(static_cast<int32_t>(x0 + static_cast<int64_t>(i)),
                                                GRAIN_SCALES[o], GRAIN_MUL_X);
                sc.grain.h0[o][i] = ax.h0;
                sc.grain.h1[o][i] = ax.h1;
                sc.grain.w[o][i] = ax.w;
            }
        }
    }

    const RowTerms terms{sc.dx2.data(), sc.cdx.data(), sc.sdx.data(), sc.gain.data(), 0, 0, 0};
    for (int64_t ty = y0 >> TILE_SHIFT; ty <= (y1 - 1) >> TILE_SHIFT; ++ty) {
        for (int64_t tx = x0 >> TILE_SHIFT; tx <= (x1 - 1) >> TILE_SHIFT; ++tx) {
            const TileKey key{static_cast<int32_t>(tx), static_cast<int32_t>(ty)};
            CoverageTile& tile = coverage_tile(stroke, key, tiles);
            const TileRows job{
                x0,
                y0,
                std::max(y0, ty * TILE_SIZE),
                std::min(y1, (ty + 1) * TILE_SIZE),
                static_cast<int32_t>(std::max(x0, tx * TILE_SIZE) - x0),
                static_cast<int32_t>(std::min(x1, (tx + 1) * TILE_SIZE) - x0),
                tx,
                sc.lo.data(),
                sc.hi.data(),
                tile.v.data(),
                sc.gain.data(),
                q.y,
                sin_t,
                cos_t,
            };
            round ? stamp_rows_with<true, Buildup, Grain>(kernel, shape, job, terms, sc.grain)
                  : stamp_rows_with<false, Buildup, Grain>(kernel, shape, job, terms, sc.grain);
        }
    }
}

// ---- symmetry copies -------------------------------------------------------------------------

// The symmetry copies of a dab at (x, y), in their fixed order.
int symmetry_copies(const Stroke& stroke, float x, float y, float angle,
                    std::array<DabCopy, 32>& out) {
    const float cx = stroke.centre.x;
    const float cy = stroke.centre.y;
    const float mx = cx - (x - cx);
    const float my = cy - (y - cy);
    switch (stroke.symmetry.mode) {
        case SymmetryMode::Off:
            break;
        case SymmetryMode::Vertical:
            out[0] = {x, y, angle};
            out[1] = {mx, y, -angle};
            return 2;
        case SymmetryMode::Horizontal:
            out[0] = {x, y, angle};
            out[1] = {x, my, -angle};
            return 2;
        case SymmetryMode::Quadrant:
            out[0] = {x, y, angle};
            out[1] = {mx, y, -angle};
            out[2] = {x, my, -angle};
            out[3] = {mx, my, angle};
            return 4;
        case SymmetryMode::Radial: {
            const int k = radial_copies(stroke.symmetry.radial_count);
            const float lx = x - cx;
            const float ly = y - cy;
            for (int i = 0; i < k; ++i) {
                const float phi = static_cast<float>(i) / static_cast<float>(k) * TWO_PI;
                const float c = std::cos(phi);
                const float s = std::sin(phi);
                out[size_t(i)] = {cx + lx * c - ly * s, cy + lx * s + ly * c,
                                  angle + static_cast<float>(i) * 360.0f / static_cast<float>(k)};
            }
            return k;
        }
    }
    out[0] = {x, y, angle};
    return 1;
}

}  // namespace

// ---- entry points ----------------------------------------------------------------------------

bool dab_kernel_available(DabKernel kernel) {
#if defined(__x86_64__)
    switch (kernel) {
        case DabKernel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
        case DabKernel::Avx2:
            return __builtin_cpu_supports("avx2");
        default:
            return true;
    }
#else
    return kernel == DabKernel::Best || kernel == DabKernel::Scalar;
#endif
}

void set_dab_kernel(DabKernel kernel) {
    g_kernel.store(kernel, std::memory_order_relaxed);
}

float grain_texture(int32_t px, int32_t py) {
    float v[2];
    for (int o = 0; o < 2; ++o) {
        v[o] = grain_cell(grain_axis(px, GRAIN_SCALES[o], GRAIN_MUL_X),
                          grain_axis(py, GRAIN_SCALES[o], GRAIN_MUL_Y));
    }
    return grain_from(v[0], v[1]);
}

void stamp_dab(Stroke& stroke, StrokeSample sample, DabTiles& tiles) {
    const std::optional<StrokeSample> in = clean_stroke_sample(sample);
    if (!in) return;
    const Brush& b = stroke.brush;
    stroke.dab_count += 1;
    const uint32_t n = stroke.dab_count;
    const float p = std::clamp(in->pressure, 0.0f, 1.0f);
    // max with 0.3 first, so that a NaN size gives the minimum dab rather than a NaN one.
    float diameter = std::max(0.3f, (1.0f - b.size_pressure * (1.0f - p)) * b.size);
    // A zero, negative or non-finite taper length (size 0) would divide 0 by 0: no taper then.
    const float taper_len = b.size * b.taper;
    if (b.taper > 0.0f && std::isfinite(taper_len) && taper_len > 0.0f) {
        diameter *= std::min(stroke.travelled / taper_len * 0.85f + 0.15f, 1.0f);
    }
    const float flow = (1.0f - b.flow_pressure * (1.0f - p)) * b.flow;
    if (b.jitter > 0.0f) {
        const float j = static_cast<float>(dab_random(n, DAB_MIX_JITTER));
        diameter *= 1.0f - j / 65535.0f * std::min(b.jitter, 1.0f);
    }
    float x = in->x;
    float y = in->y;
    if (b.scatter > 0.0f) {
        const float sx = static_cast<float>(dab_random(n, DAB_MIX_SCATTER_X));
        const float sy = static_cast<float>(dab_random(n, DAB_MIX_SCATTER_Y));
        x += (sx / 65535.0f - 0.5f) * b.scatter * diameter;
        y += (sy / 65535.0f - 0.5f) * b.scatter * diameter;
    }

    DabShape shape{};
    const float f = std::clamp(flow, 0.0f, 1.0f);
    const float r = diameter * 0.5f;
    if (r < 0.5f) {
        shape.radius = 0.5f;
        shape.strength = diameter * diameter * f;
    } else {
        shape.radius = r;
        shape.strength = f;
    }
    shape.outer = shape.radius + 0.5f;
    // A NaN flow or size gives no coverage rather than a NaN one.
    if (!(shape.strength >= 0.0f)) shape.strength = 0.0f;
    shape.inner = std::clamp(b.hardness, 0.0f, 1.0f) * shape.radius;
    shape.falloff = std::max(shape.radius - shape.inner, 0.5f);
    shape.roundness = std::clamp(b.roundness, 0.05f, 1.0f);
    shape.grain = std::clamp(b.grain, 0.0f, 1.0f);
    shape.buildup = b.buildup;

    std::array<DabCopy, 32> copies;
    const int count = symmetry_copies(stroke, x, y, b.angle, copies);
    const bool grain = shape.grain > 0.0f;
    for (int i = 0; i < count; ++i) {
        const DabCopy& q = copies[size_t(i)];
        if (shape.buildup) {
            grain ? stamp_copy<true, true>(stroke, shape, q, tiles)
                  : stamp_copy<true, false>(stroke, shape, q, tiles);
        } else {
            grain ? stamp_copy<false, true>(stroke, shape, q, tiles)
                  : stamp_copy<false, false>(stroke, shape, q, tiles);
        }
    }
}

}  // namespace ivelorn
