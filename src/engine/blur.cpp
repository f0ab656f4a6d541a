// The Gaussian blur's box passes and the motion blur. Sections:
//   kernels            the long-run inner loops, one version per instruction set
//   horizontal pass    running sums along rows, colour rows side by side
//   vertical pass      running sums down strips of columns, in place or written as bytes
//   streamed Gaussian  one thread: the six passes as one sweep with small rings of rows
//   entry points       box passes, the Gaussian blur, the motion blur
#include "engine/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/float_plane.h"
#include "engine/instruction_set.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

// Below this many pixels a pass runs on the calling thread: a retouch dab blurs a few thousand
// pixels many times a second, and handing those to the pool costs more than the blur.
constexpr size_t SMALL_PIXELS = 256 * 256;
// Floats of one row of a strip of the vertical pass: 4 KiB, read and written as one run.
constexpr uint32_t STRIP_FLOATS = 1024;
// Colour rows blurred side by side by the horizontal pass.
constexpr int ROWS_AT_ONCE = 4;

bool pooled(uint32_t w, uint32_t h) {
    return size_t{w} * h > SMALL_PIXELS;
}

int64_t clamp_index(int64_t i, int64_t n) {
    return std::clamp<int64_t>(i, 0, n - 1);
}

// ---- kernels ---------------------------------------------------------------------------------

// The inner loops of the box passes that run over long runs of floats, in one version per
// instruction set.
struct BoxKernels {
    void (*floats_from_bytes)(const uint8_t* in, float* out, size_t n);
    void (*divide)(float* p, size_t n, float window);
    void (*accumulate)(float* s, const float* p, size_t n);
    void (*column_step)(float* out, float* s, const float* add, const float* sub, size_t n,
                        float window);
    void (*column_step_bytes)(uint8_t* out, float* s, const float* add, const float* sub, size_t n,
                              float window);
};

#define KERNELS_FILE "engine/blur_kernels.inc"
#include "engine/per_instruction_set.inc"
#undef KERNELS_FILE

const BoxKernels& box_kernels() {
#if defined(__x86_64__)
    return instruction_set_pick(portable::KERNELS, avx2::KERNELS, avx512::KERNELS);
#else
    return portable::KERNELS;
#endif
}

// ---- horizontal pass -------------------------------------------------------------------------

// Four floats handled as one: every lane gets exactly the scalar operations, in the same order.
using F4 = float __attribute__((vector_size(16)));
F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store4(float* p, F4 v) {
    std::memcpy(p, &v, sizeof v);
}

// One row of the horizontal pass with K channels. The running sum is one float per channel,
// started by adding the first window in ascending order.
template <int K>
void blur_row(const float* in, float* out, int64_t w, int64_t r, float window) {
    float s[K] = {};
    for (int64_t j = -r; j <= r; ++j) {
        const float* p = in + clamp_index(j, w) * K;
        for (int c = 0; c < K; ++c) s[c] += p[c];
    }
    for (int64_t x = 0; x < w; ++x) {
        const float* add = in + clamp_index(x + r + 1, w) * K;
        const float* sub = in + clamp_index(x - r, w) * K;
        for (int c = 0; c < K; ++c) {
            out[x * K + c] = s[c] / window;
            s[c] += add[c] - sub[c];
        }
    }
}

// The running sums of N colour rows side by side, one pixel at a time, stored undivided (the
// caller divides whole rows at once). The rows' chains are independent, so running them
// together hides the latency of each add.
template <int N>
void colour_row_sums(const float* const* in, float* const* out, int64_t w, int64_t r) {
    F4 s[N] = {};
    for (int64_t j = -r; j <= r; ++j) {
        const int64_t o = clamp_index(j, w) * 4;
#pragma GCC unroll 4
        for (int q = 0; q < N; ++q) s[q] += load4(in[q] + o);
    }
    auto step = [&](int64_t x, int64_t add, int64_t sub) {
#pragma GCC unroll 4
        for (int q = 0; q < N; ++q) {
            store4(out[q] + x * 4, s[q]);
            s[q] += load4(in[q] + add * 4) - load4(in[q] + sub * 4);
        }
    };
    // Only near the ends do the indices need clamping.
    const int64_t lo = std::min<int64_t>(r, w);           // from here x - r >= 0
    const int64_t hi = std::max<int64_t>(lo, w - r - 1);  // up to here x + r + 1 < w
    for (int64_t x = 0; x < lo; ++x) step(x, clamp_index(x + r + 1, w), clamp_index(x - r, w));
    for (int64_t x = lo; x < hi; ++x) step(x, x + r + 1, x - r);
    for (int64_t x = hi; x < w; ++x) step(x, clamp_index(x + r + 1, w), clamp_index(x - r, w));
}

// Up to ROWS_AT_ONCE colour rows of the horizontal pass, from `in` into other memory at `out`.
void blur_colour_row_block(const float* const* in, float* const* out, size_t rows, int64_t w,
                           int64_t r, float window, const BoxKernels& kernels) {
    if (rows == ROWS_AT_ONCE) {
        colour_row_sums<ROWS_AT_ONCE>(in, out, w, r);
    } else {
        for (size_t q = 0; q < rows; ++q) colour_row_sums<1>(in + q, out + q, w, r);
    }
    for (size_t q = 0; q < rows; ++q) kernels.divide(out[q], size_t(w) * 4, window);
}

// The horizontal pass over every row with K channels (a selection mask has one).
template <int K>
void blur_rows_k(std::span<float> plane, uint32_t w, uint32_t h, int32_t r, float window) {
    for_each_range(h, pooled(w, h), [&](size_t y0, size_t y1) {
        std::vector<float> row(size_t{w} * K);
        for (size_t y = y0; y < y1; ++y) {
            float* line = plane.data() + y * w * K;
            std::copy(line, line + row.size(), row.begin());
            blur_row<K>(row.data(), line, w, r, window);
        }
    });
}

// The same for colour; with `bytes`, the rows are read from that RGBA8 picture instead of the
// plane (the first pass of the Gaussian blur, which so needs no conversion pass). Each row is
// copied first (the pass writes in place) and divided last, whole, by the window.
void blur_colour_rows(const uint8_t* bytes, std::span<float> plane, uint32_t w, uint32_t h,
                      int32_t r, float window) {
    const BoxKernels& kernels = box_kernels();
    const size_t n = size_t{w} * 4;
    for_each_range(h, pooled(w, h), [&](size_t y0, size_t y1) {
        std::vector<float> copies(n * ROWS_AT_ONCE);
        const float* in[ROWS_AT_ONCE];
        float* out[ROWS_AT_ONCE];
        for (size_t y = y0; y < y1;) {
            const size_t rows = std::min<size_t>(ROWS_AT_ONCE, y1 - y);
            for (size_t q = 0; q < rows; ++q) {
                float* copy = copies.data() + q * n;
                out[q] = plane.data() + (y + q) * n;
                if (bytes) {
                    kernels.floats_from_bytes(bytes + (y + q) * n, copy, n);
                } else {
                    std::memcpy(copy, out[q], n * sizeof(float));
                }
                in[q] = copy;
            }
            blur_colour_row_block(in, out, rows, w, r, window, kernels);
            y += rows;
        }
    });
}

// ---- vertical pass ---------------------------------------------------------------------------

// The vertical pass over the pixel columns x0 .. x1 - 1. In place, or, with `bytes`, written as
// bytes (clamp(v + 0.5, 0, 255)) into that RGBA8 picture at the same places, the plane unchanged:
// the last pass of the Gaussian blur, which so needs no conversion pass.
void column_strip(std::span<float> plane, uint8_t* bytes, uint32_t w, uint32_t h, uint32_t k,
                  int32_t r, float window, uint32_t x0, uint32_t x1, std::vector<float>& scratch) {
    if (x0 >= x1 || h == 0) return;
    const BoxKernels& kernels = box_kernels();
    const size_t lanes = size_t{x1 - x0} * k;
    const size_t stride = size_t{w} * k;
    const int64_t rows = h;
    float* base = plane.data() + size_t{x0} * k;
    auto row = [&](int64_t y) { return base + size_t(y) * stride; };
    // In place, the strip is written from the top down. A row's old values are still needed r
    // rows further down, so each is kept in a ring of r + 1 rows before it is overwritten; the
    // first and last rows, which the clamped edges read throughout, are kept apart.
    const int64_t ring_rows = bytes ? 0 : std::min<int64_t>(int64_t{r} + 1, rows);
    scratch.resize((size_t(ring_rows) + 3) * lanes);
    float* ring = scratch.data();
    float* first = ring + size_t(ring_rows) * lanes;
    float* last = first + lanes;
    float* s = last + lanes;
    std::copy(row(0), row(0) + lanes, first);
    std::copy(row(rows - 1), row(rows - 1) + lanes, last);
    std::fill(s, s + lanes, 0.0f);
    for (int64_t j = -int64_t{r}; j <= r; ++j)
        kernels.accumulate(s, row(clamp_index(j, rows)), lanes);
    for (int64_t y = 0; y < rows; ++y) {
        const int64_t ya = y + r + 1;
        const float* add = ya >= rows - 1 ? last : row(ya);
        const int64_t ys = y - r;
        if (bytes) {
            const float* sub = ys <= 0 ? first : row(ys);
            uint8_t* out = bytes + size_t(y) * stride + size_t{x0} * k;
            kernels.column_step_bytes(out, s, add, sub, lanes, window);
            continue;
        }
        const float* sub = ys <= 0 ? first : ring + size_t(ys % ring_rows) * lanes;
        std::memcpy(ring + size_t(y % ring_rows) * lanes, row(y), lanes * sizeof(float));
        kernels.column_step(row(y), s, add, sub, lanes, window);
    }
}

void vertical_pass(std::span<float> plane, uint8_t* bytes, uint32_t w, uint32_t h, uint32_t k,
                   int32_t r, float window) {
    if (w == 0 || h == 0 || k == 0) return;
    const uint32_t strip = std::max<uint32_t>(1, STRIP_FLOATS / k);
    const size_t strips = (size_t{w} + strip - 1) / strip;
    for_each_range(strips, pooled(w, h), [&](size_t i0, size_t i1) {
        std::vector<float> scratch;
        for (size_t i = i0; i < i1; ++i) {
            const auto x0 = static_cast<uint32_t>(i * strip);
            column_strip(plane, bytes, w, h, k, r, window, x0, std::min(w, x0 + strip), scratch);
        }
    });
}

// ---- streamed Gaussian -----------------------------------------------------------------------

// The Gaussian blur on one thread, as one sweep down the picture: each of the three vertical
// passes is fed row by row by the horizontal pass before it and keeps only the rows it still
// needs, in a ring. The arithmetic is that of the passes over a whole plane, step for step, but
// the rows stay in the caches and no plane is allocated.
struct StreamedColumns {
    int64_t slots = 0;       // rows in the ring
    float* ring = nullptr;   // received row i at slot i % slots
    float* first = nullptr;  // row 0, which the top edge reads throughout
    float* s = nullptr;      // the running sums
    float* in = nullptr;     // the rows the horizontal pass before this one reads
    int64_t filled = 0;      // rows received so far
};

struct Stream {
    uint8_t* bytes;
    int64_t w, h, r;
    size_t n;  // floats in a row
    float window;
    const BoxKernels* kernels;
    StreamedColumns passes[3];
};

float* slot(Stream& st, StreamedColumns& c, int64_t i) {
    return c.ring + size_t(i % c.slots) * st.n;
}

// Rows a ring holds: the 2r + 2 rows around the row going out, and the block of rows the
// horizontal pass before it hands on at once.
int64_t stream_slots(int64_t r, int64_t h) {
    return std::min<int64_t>(2 * r + 2 + ROWS_AT_ONCE, h);
}

void emit_row(Stream& st, int k, int64_t y, float* out, uint8_t* bytes_out);

// Makes vertical pass k receive its rows up to `upto`, from the horizontal pass before it.
void feed_rows(Stream& st, int k, int64_t upto) {
    StreamedColumns& c = st.passes[k];
    while (c.filled <= upto) {
        const int64_t y0 = c.filled;
        const auto rows = static_cast<size_t>(std::min<int64_t>(ROWS_AT_ONCE, st.h - y0));
        const float* in[ROWS_AT_ONCE];
        float* out[ROWS_AT_ONCE];
        for (size_t q = 0; q < rows; ++q) {
            float* copy = c.in + q * st.n;
            const int64_t y = y0 + int64_t(q);
            if (k == 0) {
                st.kernels->floats_from_bytes(st.bytes + size_t(y) * st.n, copy, st.n);
            } else {
                emit_row(st, k - 1, y, copy, nullptr);
            }
            in[q] = copy;
            out[q] = slot(st, c, y);
        }
        blur_colour_row_block(in, out, rows, st.w, st.r, st.window, *st.kernels);
        if (y0 == 0) std::memcpy(c.first, out[0], st.n * sizeof(float));
        c.filled += int64_t(rows);
    }
}

// Row y of vertical pass k, as floats into `out` or as bytes into `bytes_out`; rows go out in
// order, each once.
void emit_row(Stream& st, int k, int64_t y, float* out, uint8_t* bytes_out) {
    StreamedColumns& c = st.passes[k];
    const BoxKernels& kernels = *st.kernels;
    if (y == 0) {
        feed_rows(st, k, std::min(st.r, st.h - 1));
        std::fill(c.s, c.s + st.n, 0.0f);
        for (int64_t j = -st.r; j <= st.r; ++j) {
            const int64_t i = clamp_index(j, st.h);
            kernels.accumulate(c.s, i == 0 ? c.first : slot(st, c, i), st.n);
        }
    }
    const int64_t ya = std::min(y + st.r + 1, st.h - 1);
    feed_rows(st, k, ya);
    const float* add = slot(st, c, ya);
    const float* sub = y - st.r <= 0 ? c.first : slot(st, c, y - st.r);
    if (bytes_out) {
        kernels.column_step_bytes(bytes_out, c.s, add, sub, st.n, st.window);
    } else {
        kernels.column_step(out, c.s, add, sub, st.n, st.window);
    }
}

void streamed_gaussian(uint8_t* bytes, uint32_t w, uint32_t h, int32_t r, float window) {
    Stream st{bytes, w, h, r, size_t{w} * 4, window, &box_kernels(), {}};
    // Every float is written before it is read.
    const int64_t slots = stream_slots(r, h);
    const size_t per_pass = (size_t(slots) + 2 + ROWS_AT_ONCE) * st.n;
    const FloatPlane storage = float_plane(3 * per_pass);
    float* next = storage.data.get();
    for (StreamedColumns& c : st.passes) {
        c.slots = slots;
        c.ring = next;
        c.first = c.ring + size_t(slots) * st.n;
        c.s = c.first + st.n;
        c.in = c.s + st.n;
        next += per_pass;
    }
    // The last pass writes row y over the picture only after the first has read rows well past
    // y, so the sweep can work in place.
    for (int64_t y = 0; y < st.h; ++y) emit_row(st, 2, y, nullptr, bytes + size_t(y) * st.n);
}

}  // namespace

// ---- entry points ----------------------------------------------------------------------------

int32_t gaussian_box_radius(float radius) {
    const float s = std::min(radius, MAX_GAUSSIAN_RADIUS) * 0.5f;
    const float r = (std::sqrt((12.0f * s) * s / 3.0f + 1.0f) - 1.0f) * 0.5f;
    return std::max(1, sat_cast<int32_t>(std::round(r)));
}

void box_blur_rows(std::span<float> plane, uint32_t w, uint32_t h, uint32_t k, int32_t r,
                   float window) {
    if (w == 0 || h == 0) return;
    switch (k) {
        case 1:
            return blur_rows_k<1>(plane, w, h, r, window);
        case 2:
            return blur_rows_k<2>(plane, w, h, r, window);
        case 3:
            return blur_rows_k<3>(plane, w, h, r, window);
        case 4:
            return blur_colour_rows(nullptr, plane, w, h, r, window);
        default:
            return;
    }
}

void box_blur_column_strip(std::span<float> plane, uint32_t w, uint32_t h, uint32_t k, int32_t r,
                           float window, uint32_t x0, uint32_t x1, std::vector<float>& scratch) {
    column_strip(plane, nullptr, w, h, k, r, window, x0, x1, scratch);
}

void box_blur_vertical(std::span<float> plane, uint32_t w, uint32_t h, uint32_t k, int32_t r,
                       float window) {
    vertical_pass(plane, nullptr, w, h, k, r, window);
}

void gaussian_blur(std::span<uint8_t> rgba, uint32_t w, uint32_t h, float radius) {
    if (radius < 0.5f || w == 0 || h == 0) return;
    const int32_t r = gaussian_box_radius(radius);
    const float window = static_cast<float>(2 * r + 1);
    // On one thread (small pictures always are), stream unless the rings would hold about as
    // much as the whole plane. Many threads share out the passes over the whole plane instead:
    // rows and columns are split between them there without waiting on one another.
    const bool one_thread = !pooled(w, h) || tbb::this_task_arena::max_concurrency() == 1;
    if (one_thread && 3 * stream_slots(r, h) < int64_t{h}) {
        return streamed_gaussian(rgba.data(), w, h, r, window);
    }
    // Left uninitialised: the first pass writes every float.
    const FloatPlane storage = float_plane(size_t{w} * h * 4);
    const std::span<float> plane = storage.span();
    // Bytes in, three times rows then columns, bytes out; the conversions ride on the first and
    // the last pass.
    blur_colour_rows(rgba.data(), plane, w, h, r, window);
    vertical_pass(plane, nullptr, w, h, 4, r, window);
    for (int pass = 1; pass < 3; ++pass) {
        blur_colour_rows(nullptr, plane, w, h, r, window);
        vertical_pass(plane, pass == 2 ? rgba.data() : nullptr, w, h, 4, r, window);
    }
}

namespace {

// Round half away from zero, exactly: the fraction of a float is exact.
int64_t round_half_away(float v) {
    const float t = std::trunc(v);
    int64_t i = static_cast<int64_t>(t);
    const float f = v - t;
    if (f >= 0.5f) ++i;
    if (f <= -0.5f) --i;
    return i;
}

}  // namespace

int32_t motion_blur_reach(float distance) {
    const float e = std::ceil(distance);
    if (!(e >= 1.0f)) return 1;  // also not-a-number
    return std::min<int32_t>(sat_cast<int32_t>(e), MAX_MOTION_REACH);
}

void motion_blur_rows(std::span<const uint8_t> src, std::span<uint8_t> dst, uint32_t w, uint32_t h,
                      int32_t reach, float angle, uint32_t y0, uint32_t y1) {
    const float t = angle * 0.017453292f;
    const float c = std::cos(t);
    const float s = std::sin(t);
    const float count = static_cast<float>(2 * reach + 1);
    // Sums of whole bytes stay below 2^24, so integer sums equal the float sums exactly.
    std::vector<uint32_t> sums(size_t{w} * 4);
    for (uint32_t y = y0; y < y1; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t k = -reach; k <= reach; ++k) {
            const float half = static_cast<float>(k) * 0.5f;
            const float dx = half * c;
            const float dy = half * s;
            const int64_t sy = clamp_index(round_half_away(static_cast<float>(y) + dy), h);
            const uint8_t* row = src.data() + size_t(sy) * w * 4;
            for (uint32_t x = 0; x < w; ++x) {
                const int64_t sx = clamp_index(round_half_away(static_cast<float>(x) + dx), w);
                const uint8_t* p = row + sx * 4;
                uint32_t* o = &sums[size_t{x} * 4];
                o[0] += p[0];
                o[1] += p[1];
                o[2] += p[2];
                o[3] += p[3];
            }
        }
        uint8_t* out = dst.data() + size_t{y} * w * 4;
        for (size_t i = 0; i < sums.size(); ++i) {
            out[i] = byte_from_scaled(static_cast<float>(sums[i]) / count);
        }
    }
}

std::vector<uint8_t> motion_blur(std::span<const uint8_t> rgba, uint32_t w, uint32_t h,
                                 float distance, float angle) {
    std::vector<uint8_t> out(size_t{w} * h * 4);
    const int32_t reach = motion_blur_reach(distance);
    for_each_range(h, pooled(w, h), [&](size_t y0, size_t y1) {
        motion_blur_rows(rgba, out, w, h, reach, angle, static_cast<uint32_t>(y0),
                         static_cast<uint32_t>(y1));
    });
    return out;
}

}  // namespace ivelorn
