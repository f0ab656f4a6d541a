// Two sets of vector lanes with the same operations, so that a pixel kernel is written once over
// `L` and compiled for each instruction set (see per_instruction_set.inc): Avx2Lanes holds eight
// floats, Avx512Lanes sixteen. Each operation is one IEEE operation per lane (or an exact
// conversion), so a kernel gives the same bits on either set as the scalar formula it follows.
// min(a, b) is a < b ? a : b and max(a, b) is a > b ? a : b, lane by lane: for a NaN the second
// operand, as the scalar code's comparisons give.
//
// F holds N floats; U holds N 32-bit integers, with the vector extension's own operators (^, &,
// >>, *: one exact integer operation per lane).
//
// A Tail names the lanes a load or store touches. AVX-512 masks the lanes past the end of a row,
// so they are neither read nor written; AVX2 has no cheap masked store, so its Tail is empty,
// every lane is touched, and its kernels finish a row through a small buffer instead
// (MASKED_TAILS tells them which).
//
// Every function is defined inside its set's target region, where the kernels that inline it
// are compiled too (GCC refuses to inline across target options otherwise).
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define IVELORN_LANE __attribute__((always_inline)) static inline

namespace ivelorn {

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

struct Avx2Lanes {
    static constexpr size_t N = 8;
    static constexpr bool MASKED_TAILS = false;
    using F = __m256;
    using U = uint32_t __attribute__((vector_size(32)));
    using Mask = __m256;
    struct Tail {};

    IVELORN_LANE Tail all() { return {}; }
    IVELORN_LANE Tail first(size_t) { return {}; }
    IVELORN_LANE F set1(float v) { return _mm256_set1_ps(v); }
    IVELORN_LANE F zero() { return _mm256_setzero_ps(); }
    IVELORN_LANE F load(const float* p) { return _mm256_loadu_ps(p); }
    IVELORN_LANE F load(const float* p, Tail) { return _mm256_loadu_ps(p); }
    IVELORN_LANE void store(float* p, F v) { _mm256_storeu_ps(p, v); }
    IVELORN_LANE void store(float* p, F v, Tail) { _mm256_storeu_ps(p, v); }
    IVELORN_LANE F sqrt(F a) { return _mm256_sqrt_ps(a); }
    IVELORN_LANE F min(F a, F b) { return _mm256_min_ps(a, b); }
    IVELORN_LANE F max(F a, F b) { return _mm256_max_ps(a, b); }
    IVELORN_LANE Mask gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    IVELORN_LANE Mask lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    IVELORN_LANE Mask ne(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_OQ); }
    IVELORN_LANE Mask both(Mask a, Mask b) { return _mm256_and_ps(a, b); }
    // m ? min(a, b) : a
    IVELORN_LANE F min_where(F a, Mask m, F b) {
        return _mm256_blendv_ps(a, _mm256_min_ps(a, b), m);
    }
    // m ? a + b : d
    IVELORN_LANE F add_where(F d, Mask m, F a, F b) {
        return _mm256_blendv_ps(d, _mm256_add_ps(a, b), m);
    }
    // m ? a : 0
    IVELORN_LANE F zero_unless(Mask m, F a) { return _mm256_and_ps(m, a); }
    // Each pixel's alpha (lane 3 of each four) in all four of its lanes.
    IVELORN_LANE F pixel_alpha(F a) { return _mm256_permute_ps(a, 0xFF); }

    IVELORN_LANE U load_u32(const uint32_t* p, Tail) {
        return U(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    // Integers below 2^31 as floats, and floats truncated to integers.
    IVELORN_LANE F to_float(U a) { return _mm256_cvtepi32_ps(__m256i(a)); }
    IVELORN_LANE U truncate(F a) { return U(_mm256_cvttps_epi32(a)); }

    // N 16-bit values as floats, and floats in 0..65535 truncated back into them.
    IVELORN_LANE F from_u16(const uint16_t* p, Tail) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(v));
    }
    IVELORN_LANE void to_u16(uint16_t* p, F v, Tail) {
        const __m256i iv = _mm256_cvttps_epi32(v);
        const __m128i packed =
            _mm_packus_epi32(_mm256_castsi256_si128(iv), _mm256_extracti128_si256(iv, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
    }
    // N bytes as floats.
    IVELORN_LANE F from_u8(const uint8_t* p) {
        const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(raw));
    }
    IVELORN_LANE F from_u8(const uint8_t* p, Tail) { return from_u8(p); }
    // Four vectors of integers in 0..255 as 4N bytes.
    IVELORN_LANE void store_bytes4(uint8_t* out, const U* v, const Tail*) {
        const __m256i a = _mm256_packus_epi32(__m256i(v[0]), __m256i(v[1]));
        const __m256i b = _mm256_packus_epi32(__m256i(v[2]), __m256i(v[3]));
        // The packs work within 128-bit halves; put the eight 4-byte groups back in order.
        const __m256i bytes = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(a, b), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    }
};

#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), \
                             apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#endif
// GCC 12's AVX-512 headers start broadcasts from an undefined vector and warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct Avx512Lanes {
    static constexpr size_t N = 16;
    static constexpr bool MASKED_TAILS = true;
    using F = __m512;
    using U = uint32_t __attribute__((vector_size(64)));
    using Mask = __mmask16;
    using Tail = __mmask16;

    IVELORN_LANE Tail all() { return 0xFFFF; }
    // The first n lanes (all of them from 16 on).
    IVELORN_LANE Tail first(size_t n) {
        return n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1);
    }
    IVELORN_LANE F set1(float v) { return _mm512_set1_ps(v); }
    IVELORN_LANE F zero() { return _mm512_setzero_ps(); }
    IVELORN_LANE F load(const float* p) { return _mm512_loadu_ps(p); }
    IVELORN_LANE F load(const float* p, Tail m) { return _mm512_maskz_loadu_ps(m, p); }
    IVELORN_LANE void store(float* p, F v) { _mm512_storeu_ps(p, v); }
    IVELORN_LANE void store(float* p, F v, Tail m) { _mm512_mask_storeu_ps(p, m, v); }
    IVELORN_LANE F sqrt(F a) { return _mm512_sqrt_ps(a); }
    IVELORN_LANE F min(F a, F b) { return _mm512_min_ps(a, b); }
    IVELORN_LANE F max(F a, F b) { return _mm512_max_ps(a, b); }
    IVELORN_LANE Mask gt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    IVELORN_LANE Mask lt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    IVELORN_LANE Mask ne(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_NEQ_OQ); }
    IVELORN_LANE Mask both(Mask a, Mask b) { return a & b; }
    IVELORN_LANE F min_where(F a, Mask m, F b) { return _mm512_mask_min_ps(a, m, a, b); }
    IVELORN_LANE F add_where(F d, Mask m, F a, F b) { return _mm512_mask_add_ps(d, m, a, b); }
    IVELORN_LANE F zero_unless(Mask m, F a) { return _mm512_maskz_mov_ps(m, a); }
    IVELORN_LANE F pixel_alpha(F a) { return _mm512_permute_ps(a, 0xFF); }

    IVELORN_LANE U load_u32(const uint32_t* p, Tail m) { return U(_mm512_maskz_loadu_epi32(m, p)); }
    IVELORN_LANE F to_float(U a) { return _mm512_cvtepi32_ps(__m512i(a)); }
    IVELORN_LANE U truncate(F a) { return U(_mm512_cvttps_epi32(a)); }

    IVELORN_LANE F from_u16(const uint16_t* p, Tail m) {
        return _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(m, p)));
    }
    IVELORN_LANE void to_u16(uint16_t* p, F v, Tail m) {
        // Narrowed in a register, then stored: a narrowing store to memory is slow on some
        // processors.
        _mm256_mask_storeu_epi16(p, m, _mm512_cvtepi32_epi16(_mm512_cvttps_epi32(v)));
    }
    IVELORN_LANE F from_u8(const uint8_t* p) {
        return _mm512_cvtepi32_ps(
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    }
    // Bytes and float lanes correspond one to one, so the lane mask masks the bytes.
    IVELORN_LANE F from_u8(const uint8_t* p, Tail m) {
        return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(m, p)));
    }
    IVELORN_LANE void store_bytes4(uint8_t* out, const U* v, const Tail* m) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            _mm512_mask_cvtepi32_storeu_epi8(out + 16 * k, m[k], __m512i(v[k]));
        }
    }
};

#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace ivelorn

#undef IVELORN_LANE
#endif
