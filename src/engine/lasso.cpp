/*
 * Turns a closed polygon into byte coverage one canvas row at a time: unusable points are dropped,
 * four sub-scanlines cut each row, their sorted crossings pair up into spans, and the spans'
 * widths add up per pixel in a float accumulator. Finished rows go to a callback, which copies
 * them into a mask for rasterise_lasso or blends them directly for lasso_fill. The accumulator is
 * shared by all rows, so each row must leave it zeroed for the next.
 */
#include "engine/lasso.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/fill_blend.h"
#include "engine/numeric.h"

namespace ivelorn {
namespace {

// Far beyond any canvas, yet small enough that differences of two coordinates stay finite: a
// point at +-3e38 would make inf - inf = NaN crossings, and NaN breaks the sort's ordering.
constexpr float LASSO_LIMIT = 1e9f;
constexpr size_t INSERTION_SORT_MAX = 20;

bool usable(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= LASSO_LIMIT &&
           std::abs(p.y) <= LASSO_LIMIT;
}

// Short lists, the usual case for simple outlines, take the insertion sort. Both paths need input
// free of NaN, which the caller filters out.
void sort_crossings(std::vector<float>& xs) {
    if (xs.size() > INSERTION_SORT_MAX) {
        std::sort(xs.begin(), xs.end());
        return;
    }
    for (size_t i = 1; i < xs.size(); ++i) {
        const float v = xs[i];
        size_t j = i;
        for (; j > 0 && xs[j - 1] > v; --j) xs[j] = xs[j - 1];
        xs[j] = v;
    }
}

}  // namespace

void rasterise_lasso_rows(
    uint32_t width, uint32_t height, std::span<const Vec2> points,
    const std::function<void(int32_t y, int32_t x0, std::span<const uint8_t> coverage)>& row) {
    std::vector<Vec2> poly;
    poly.reserve(points.size());
    for (const Vec2 p : points) {
        if (usable(p)) poly.push_back(p);
    }
    if (poly.size() < 3) return;
    float min_y = poly[0].y, max_y = poly[0].y;
    for (const Vec2 p : poly) {
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
    }
    const int32_t first = std::max(0, sat_cast<int32_t>(std::floor(min_y)));
    const int32_t end = int32_t(std::min<int64_t>(sat_cast<int32_t>(std::ceil(max_y)), height));
    const float fw = float(width);
    std::vector<float> acc(width, 0.0f);
    std::vector<uint8_t> out(width);
    std::vector<float> xs;
    for (int32_t k = first; k < end; ++k) {
        int32_t left = std::numeric_limits<int32_t>::max();
        int32_t right = std::numeric_limits<int32_t>::min();
        for (int l = 0; l < 4; ++l) {
            // The samples lie at 0.125, 0.375, 0.625 and 0.875 of the row's height.
            const float sy = float(k) + (float(l) + 0.5f) * 0.25f;
            xs.clear();
            for (size_t i = 0; i < poly.size(); ++i) {
                const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
                // The half-open test counts a vertex exactly on the scanline once where the
                // outline passes through it. It also skips horizontal edges, so the division below
                // never has a zero divisor.
                if ((sy >= a.y) == (sy >= b.y)) continue;
                const float x = a.x + (b.x - a.x) * ((sy - a.y) / (b.y - a.y));
                if (std::isfinite(x)) xs.push_back(x);
            }
            sort_crossings(xs);
            // Even-odd rule: crossings 0 and 1 bound an inside span, the gap from 1 to 2 is
            // outside, and so on.
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                const float a = std::clamp(xs[i], 0.0f, fw);
                const float b = std::clamp(xs[i + 1], 0.0f, fw);
                if (a >= b) continue;
                const auto g0 = int32_t(std::floor(a));
                const auto g1 = int32_t(std::min(std::ceil(b), fw));
                left = std::min(left, g0);
                right = std::max(right, g1);
                for (int32_t g = g0; g < g1; ++g) {
                    const float gx = float(g);
                    // Each sub-scanline adds a quarter of the width it covers: a span from 2.25 to
                    // 3.5 gives pixel 2 0.75 * 0.25 = 0.1875 and pixel 3 0.125.
                    acc[size_t(g)] +=
                        std::max(0.0f, std::min(b, gx + 1.0f) - std::max(a, gx)) * 0.25f;
                }
            }
        }
        // No span touched the row, so left and right still hold their starting extremes and the
        // callback is not called.
        if (left > right) continue;
        const int32_t x0 = std::max(0, left);
        const int32_t x1 = std::min<int32_t>(right, int32_t(width));
        for (int32_t x = x0; x < x1; ++x) {
            out[size_t(x)] = byte_from_unit(acc[size_t(x)]);
            // Clearing x0 to x1 is enough, since left and right enclose every cell the spans
            // wrote.
            acc[size_t(x)] = 0.0f;
        }
        // The coverage points into the reused row buffer, so it holds only during the call.
        // Columns between separate spans are included as zeros.
        row(k, x0, std::span<const uint8_t>(out.data() + x0, size_t(x1 - x0)));
    }
}

std::vector<uint8_t> rasterise_lasso(uint32_t width, uint32_t height,
                                     std::span<const Vec2> points) {
    std::vector<uint8_t> mask(size_t{width} * height, 0);
    rasterise_lasso_rows(
        width, height, points, [&](int32_t y, int32_t x0, std::span<const uint8_t> coverage) {
            std::memcpy(&mask[size_t(y) * width + size_t(x0)], coverage.data(), coverage.size());
        });
    return mask;
}

std::vector<TileKey> lasso_fill(Document& doc, std::span<const Vec2> points, uint32_t colour) {
    FillBlend blend = fill_blend_new(doc, colour);
    rasterise_lasso_rows(doc.width, doc.height, points,
                         [&](int32_t y, int32_t x0, std::span<const uint8_t> coverage) {
                             fill_blend_row(blend, y, x0, coverage);
                         });
    // The keys are collected only after the last row has been blended.
    return fill_blend_keys(blend);
}

}  // namespace ivelorn
