/*
 * Filters one raw RGBA row in four ways, adds up the magnitudes of each result's bytes, and copies
 * the result with the smallest sum behind its filter type byte. Both entry points cut the caller's
 * scratch into four rows of n bytes, have them filled, and end in choose. With SSE2 a loop takes
 * 16 bytes a step while the scalar helper covers the first pixel and the tail; without it the
 * whole row is scalar. The predictors read raw neighbours, so prev has to be the unfiltered row
 * above.
 */
#include "files/png_filter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ivelorn {

namespace {

constexpr size_t BPP = 4;

// pa, pb and pc are the distances of a + b - c from a, b and c. Ties go to a, then b, the order a
// PNG decoder uses; another order would decode to wrong pixels. With a = 10, b = 20, c = 12 the
// distances are 8, 2 and 6, so b is returned.
inline uint8_t paeth_predictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

// |v| of a byte read as a signed value (128 for 0x80).
inline uint32_t signed_magnitude(uint8_t v) {
    return v < 128 ? v : 256u - v;
}

struct RowSums {
    uint64_t up = 0, sub = 0, avg = 0, paeth = 0;
};

// Scalar filtering of bytes [from, n) into the four scratch rows; returns their sums.
RowSums filter_scalar_range(const uint8_t* row, const uint8_t* prev, size_t from, size_t n,
                            uint8_t* up, uint8_t* sub, uint8_t* avg, uint8_t* pae) {
    RowSums s;
    for (size_t i = from; i < n; ++i) {
        const int x = row[i];
        // The left neighbour is the same channel one pixel back, 4 bytes away; in the first pixel
        // a and c count as 0, as PNG prescribes.
        const int a = i >= BPP ? row[i - BPP] : 0;
        const int b = prev[i];
        const int c = i >= BPP ? prev[i - BPP] : 0;
        up[i] = static_cast<uint8_t>(x - b);
        sub[i] = static_cast<uint8_t>(x - a);
        // The sum is an int, so it reaches 510 without wrapping before it is halved. With x = 5
        // and a = b = 200 the difference -195 is stored as 61, which a decoder undoes modulo 256.
        avg[i] = static_cast<uint8_t>(x - ((a + b) >> 1));
        pae[i] = static_cast<uint8_t>(x - paeth_predictor(a, b, c));
        s.up += signed_magnitude(up[i]);
        s.sub += signed_magnitude(sub[i]);
        s.avg += signed_magnitude(avg[i]);
        s.paeth += signed_magnitude(pae[i]);
    }
    return s;
}

// Picks the first smallest sum in the order Up, Sub, Average, Paeth and copies its row.
void choose(const RowSums& s, size_t n, uint8_t* out, const uint8_t* up, const uint8_t* sub,
            const uint8_t* avg, const uint8_t* pae) {
    PngFilter f = PngFilter::Up;
    uint64_t best = s.up;
    const uint8_t* src = up;
    // Strict comparisons keep the earlier filter on a tie: a black transparent row below another
    // one has four sums of 0 and goes out as Up.
    if (s.sub < best) best = s.sub, f = PngFilter::Sub, src = sub;
    if (s.avg < best) best = s.avg, f = PngFilter::Average, src = avg;
    if (s.paeth < best) best = s.paeth, f = PngFilter::Paeth, src = pae;
    out[0] = static_cast<uint8_t>(f);
    std::memcpy(out + 1, src, n);
}

}  // namespace

void filter_row_adaptive_scalar(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
                                uint8_t* scratch) {
    uint8_t* up = scratch;
    uint8_t* sub = scratch + n;
    uint8_t* avg = scratch + 2 * n;
    uint8_t* pae = scratch + 3 * n;
    const RowSums s = filter_scalar_range(row, prev, 0, n, up, sub, avg, pae);
    choose(s, n, out, up, sub, avg, pae);
}

#if defined(__SSE2__)

namespace {

// SSE2 has no absolute value for 16-bit lanes. The values passed here lie within -510..510, so the
// negation cannot overflow.
inline __m128i abs_epi16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Paeth predictor of 8 pixels' bytes held as 16-bit lanes.
inline __m128i paeth_epi16(__m128i a, __m128i b, __m128i c) {
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = abs_epi16(bc);
    const __m128i pb = abs_epi16(ac);
    // (b - c) + (a - c) equals a + b - 2c, the scalar pc. It can reach 510 either way, which is
    // why the bytes are widened to 16 bits first.
    const __m128i pc = abs_epi16(_mm_add_epi16(bc, ac));
    // take_a where pa <= pb and pa <= pc; else take_b where pb <= pc; else c.
    const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i not_b = _mm_cmpgt_epi16(pb, pc);
    const __m128i b_or_c = _mm_or_si128(_mm_and_si128(not_b, c), _mm_andnot_si128(not_b, b));
    return _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
}

// Sum of |signed byte| over 16 bytes, as two 64-bit lanes.
inline __m128i magnitude_sum(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    // The smaller of v and -v as unsigned bytes is the magnitude: 0xFB gives min(251, 5) = 5, and
    // 0x80 stays 128, matching signed_magnitude.
    const __m128i mag = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
    return _mm_sad_epu8(mag, zero);
}

inline uint64_t lanes_total(__m128i v) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(v)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

}  // namespace

void filter_row_adaptive(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
                         uint8_t* scratch) {
    uint8_t* up = scratch;
    uint8_t* sub = scratch + n;
    uint8_t* avg = scratch + 2 * n;
    uint8_t* pae = scratch + 3 * n;
    // The first pixel has no left neighbour; it and the tail go through the scalar code.
    const size_t head = n < BPP ? n : BPP;
    RowSums s = filter_scalar_range(row, prev, 0, head, up, sub, avg, pae);
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    __m128i su = zero, ss = zero, sa = zero, sp = zero;
    size_t i = head;
    // Starting at 4 keeps the loads at i - BPP inside the rows. For n = 24 the head takes bytes 0
    // to 3, one step takes 4 to 19 and the tail 20 to 23; below 20 bytes no step runs.
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - BPP));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - BPP));
        const __m128i fu = _mm_sub_epi8(x, b);
        const __m128i fs = _mm_sub_epi8(x, a);
        // floor((a + b) / 2): the rounding-up average minus the lost low bit.
        const __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        const __m128i fa = _mm_sub_epi8(x, mean);
        const __m128i plo = paeth_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                        _mm_unpacklo_epi8(c, zero));
        const __m128i phi = paeth_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                        _mm_unpackhi_epi8(c, zero));
        // Each lane holds one of a, b or c, so 0..255, and the saturating pack changes nothing.
        const __m128i fp = _mm_sub_epi8(x, _mm_packus_epi16(plo, phi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(up + i), fu);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sub + i), fs);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(avg + i), fa);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pae + i), fp);
        su = _mm_add_epi64(su, magnitude_sum(fu));
        ss = _mm_add_epi64(ss, magnitude_sum(fs));
        sa = _mm_add_epi64(sa, magnitude_sum(fa));
        sp = _mm_add_epi64(sp, magnitude_sum(fp));
    }
    const RowSums tail = filter_scalar_range(row, prev, i, n, up, sub, avg, pae);
    s.up += lanes_total(su) + tail.up;
    s.sub += lanes_total(ss) + tail.sub;
    s.avg += lanes_total(sa) + tail.avg;
    s.paeth += lanes_total(sp) + tail.paeth;
    choose(s, n, out, up, sub, avg, pae);
}

#else

void filter_row_adaptive(const uint8_t* row, const uint8_t* prev, size_t n, uint8_t* out,
                         uint8_t* scratch) {
    filter_row_adaptive_scalar(row, prev, n, out, scratch);
}

#endif

}  // namespace ivelorn
