#include "engine/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/float_plane.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

// Below this many pixels a pass runs on the calling thread: a retouch dab blurs a few thousand
// pixels many times a second, and handing those to the pool costs more than the blur.
constexpr size_t SMALL_PIXELS = 256 * 256;
// Floats of one row of a strip of the vertical pass: 4 KiB, read and written as one run.
constexpr uint32_t STRIP_FLOATS = 1024;

bool pooled(uint32_t w, uint32_t h) {
    return size_t{w} * h > SMALL_PIXELS;
}

int64_t clamp_index(int64_t i, int64_t n) {
    return std::clamp<int64_t>(i, 0, n - 1);
}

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

// The same for colour, one pixel at a time.
template <>
void blur_row<4>(const float* in, float* out, int64_t w, int64_t r, float window) {
    const F4 n = {window, window, window, window};
    F4 s = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int64_t j = -r; j <= r; ++j) s += load4(in + clamp_index(j, w) * 4);
    // The same steps in three stretches: only near the ends do the indices need clamping.
    const int64_t lo = std::min<int64_t>(r, w);           // from here x - r >= 0
    const int64_t hi = std::max<int64_t>(lo, w - r - 1);  // up to here x + r + 1 < w
    auto clamped = [&](int64_t x) {
        store4(out + x * 4, s / n);
        s += load4(in + clamp_index(x + r + 1, w) * 4) - load4(in + clamp_index(x - r, w) * 4);
    };
    for (int64_t x = 0; x < lo; ++x) clamped(x);
    for (int64_t x = lo; x < hi; ++x) {
        store4(out + x * 4, s / n);
        s += load4(in + (x + r + 1) * 4) - load4(in + (x - r) * 4);
    }
    for (int64_t x = hi; x < w; ++x) clamped(x);
}

// One step of the running sums of a strip row: out = s / n, then s += add - sub, lane by lane.
void strip_step(float* out, float* s, const float* add, const float* sub, size_t lanes,
                float window) {
    const F4 n = {window, window, window, window};
    size_t l = 0;
    for (; l + 4 <= lanes; l += 4) {
        const F4 v = load4(s + l);
        store4(out + l, v / n);
        store4(s + l, v + (load4(add + l) - load4(sub + l)));
    }
    for (; l < lanes; ++l) {
        out[l] = s[l] / window;
        s[l] += add[l] - sub[l];
    }
}

// The horizontal pass over every row; with `bytes`, the rows are read from that RGBA8 picture
// instead of the plane (the first pass of the Gaussian blur, which so needs no conversion pass).
template <int K>
void blur_rows_k(const uint8_t* bytes, std::span<float> plane, uint32_t w, uint32_t h, int32_t r,
                 float window) {
    for_each_range(h, pooled(w, h), [&](size_t y0, size_t y1) {
        std::vector<float> row(size_t{w} * K);
        for (size_t y = y0; y < y1; ++y) {
            float* line = plane.data() + y * w * K;
            if (bytes) {
                const uint8_t* src = bytes + y * w * K;
                std::copy(src, src + row.size(), row.begin());
            } else {
                std::copy(line, line + row.size(), row.begin());
            }
            blur_row<K>(row.data(), line, w, r, window);
        }
    });
}

// The vertical pass over the pixel columns x0 .. x1 - 1. In place, or, with `bytes`, written as
// bytes (clamp(v + 0.5, 0, 255)) into that RGBA8 picture at the same places, the plane unchanged:
// the last pass of the Gaussian blur, which so needs no conversion pass.
void column_strip(std::span<float> plane, uint8_t* bytes, uint32_t w, uint32_t h, uint32_t k,
                  int32_t r, float window, uint32_t x0, uint32_t x1, std::vector<float>& scratch) {
    if (x0 >= x1 || h == 0) return;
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
    for (int64_t j = -int64_t{r}; j <= r; ++j) {
        const float* p = row(clamp_index(j, rows));
        for (size_t l = 0; l < lanes; ++l) s[l] += p[l];
    }
    for (int64_t y = 0; y < rows; ++y) {
        const int64_t ya = y + r + 1;
        const float* add = ya >= rows - 1 ? last : row(ya);
        const int64_t ys = y - r;
        if (bytes) {
            const float* sub = ys <= 0 ? first : row(ys);
            uint8_t* out = bytes + size_t(y) * stride + size_t{x0} * k;
            for (size_t l = 0; l < lanes; ++l) {
                out[l] = byte_from_scaled(s[l] / window);
                s[l] += add[l] - sub[l];
            }
            continue;
        }
        float* out = row(y);
        std::copy(out, out + lanes, ring + size_t(y % ring_rows) * lanes);
        const float* sub = ys <= 0 ? first : ring + size_t(ys % ring_rows) * lanes;
        strip_step(out, s, add, sub, lanes, window);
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
            return blur_rows_k<1>(nullptr, plane, w, h, r, window);
        case 2:
            return blur_rows_k<2>(nullptr, plane, w, h, r, window);
        case 3:
            return blur_rows_k<3>(nullptr, plane, w, h, r, window);
        case 4:
            return blur_rows_k<4>(nullptr, plane, w, h, r, window);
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
    // Left uninitialised: the first pass writes every float.
    const FloatPlane storage = float_plane(size_t{w} * h * 4);
    const std::span<float> plane = storage.span();
    // Bytes in, three times rows then columns, bytes out; the conversions ride on the first and
    // the last pass.
    blur_rows_k<4>(rgba.data(), plane, w, h, r, window);
    vertical_pass(plane, nullptr, w, h, 4, r, window);
    for (int pass = 1; pass < 3; ++pass) {
        blur_rows_k<4>(nullptr, plane, w, h, r, window);
        vertical_pass(plane, pass == 2 ? rgba.data() : nullptr, w, h, 4, r, window);
    }
}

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
