// The resampler filters each output row in two passes: first down the columns (the input rows
// that the row's vertical kernel covers, weighted into one f32 row as wide as the input), then
// along that row (each output pixel from the columns its horizontal kernel covers). Taking the
// vertical pass first needs one row of working memory however far the picture shrinks; a general
// library that keeps a ring of horizontally filtered rows needs as many rows as the vertical
// kernel is wide, which for a 16384-pixel side shrunk to a few pixels is gigabytes.
#include "engine/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

double kernel(ResampleFilter f, double x) {
    x = std::fabs(x);
    if (f == ResampleFilter::Triangle) return x < 1.0 ? 1.0 - x : 0.0;
    // Catmull-Rom: the Mitchell-Netravali cubic with B = 0, C = 0.5.
    if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
    if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
    return 0.0;
}

// The weights of every output position along one side: output o reads input positions
// first[o] .. first[o] + count[o] - 1 with weights w[offset[o] + k]; positions past the border
// are folded onto the edge pixel.
struct Taps {
    std::vector<uint32_t> first, count;
    std::vector<size_t> offset;
    std::vector<float> w;
};

Taps make_taps(uint32_t in, uint32_t out, ResampleFilter f) {
    Taps t;
    t.first.resize(out);
    t.count.resize(out);
    t.offset.resize(out);
    const double ratio = static_cast<double>(in) / out;  // input pixels per output pixel
    const double widen = std::max(ratio, 1.0);           // the kernel stretches when shrinking
    const double support = (f == ResampleFilter::Triangle ? 1.0 : 2.0) * widen;
    std::vector<double> acc;
    for (uint32_t o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * ratio;  // in input coordinates; pixel i spans [i, i+1)
        const int64_t lo = static_cast<int64_t>(std::floor(centre - support - 0.5));
        const int64_t hi = static_cast<int64_t>(std::ceil(centre + support - 0.5));
        const int64_t a = std::clamp<int64_t>(lo, 0, in - 1),
                      b = std::clamp<int64_t>(hi, 0, in - 1);
        acc.assign(static_cast<size_t>(b - a + 1), 0.0);
        double total = 0.0;
        for (int64_t i = lo; i <= hi; ++i) {
            const double wi = kernel(f, (i + 0.5 - centre) / widen);
            if (wi == 0.0) continue;
            acc[static_cast<size_t>(std::clamp<int64_t>(i, 0, in - 1) - a)] += wi;
            total += wi;
        }
        t.first[o] = static_cast<uint32_t>(a);
        t.count[o] = static_cast<uint32_t>(acc.size());
        t.offset[o] = t.w.size();
        for (double wi : acc) t.w.push_back(static_cast<float>(total != 0.0 ? wi / total : 0.0));
    }
    return t;
}

}  // namespace

RgbaImage resample_rgba(const RgbaImage& src, uint32_t width, uint32_t height,
                        ResampleFilter filter) {
    RgbaImage out = RgbaImage::blank(width, height);
    if (src.width == 0 || src.height == 0 || width == 0 || height == 0) return out;
    if (src.pixels.size() < size_t{src.width} * src.height * 4) return out;
    const Taps h = make_taps(src.width, width, filter);
    const Taps v = make_taps(src.height, height, filter);
    const size_t in_row = size_t{src.width} * 4;

    // Blocks of output rows share one working row; each output row depends only on the input.
    constexpr uint32_t ROWS_PER_TASK = 16;
    const size_t tasks = (height + ROWS_PER_TASK - 1) / ROWS_PER_TASK;
    parallel_for_each_index(tasks, [&](size_t task) {
        std::vector<float> col(in_row);
        const uint32_t y0 = static_cast<uint32_t>(task * ROWS_PER_TASK);
        const uint32_t y1 = std::min(height, y0 + ROWS_PER_TASK);
        for (uint32_t y = y0; y < y1; ++y) {
            // Down the columns.
            std::fill(col.begin(), col.end(), 0.0f);
            const float* vw = &v.w[v.offset[y]];
            for (uint32_t k = 0; k < v.count[y]; ++k) {
                const uint8_t* row = &src.pixels[(size_t{v.first[y]} + k) * in_row];
                const float wk = vw[k];
                for (size_t i = 0; i < in_row; ++i) col[i] += wk * static_cast<float>(row[i]);
            }
            // Along the row.
            uint8_t* dst = out.pixel(0, y);
            for (uint32_t x = 0; x < width; ++x) {
                float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                const float* hw = &h.w[h.offset[x]];
                const float* c = &col[size_t{h.first[x]} * 4];
                for (uint32_t k = 0; k < h.count[x]; ++k, c += 4) {
                    for (int ch = 0; ch < 4; ++ch) sum[ch] += hw[k] * c[ch];
                }
                for (int ch = 0; ch < 4; ++ch) dst[x * 4 + ch] = byte_from_scaled(sum[ch]);
            }
        }
    });
    return out;
}

}  // namespace ivelorn
