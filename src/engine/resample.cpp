// The resampler filters each output row in two passes: first down the columns (the input rows
// that the row's vertical kernel covers, weighted into one f32 row as wide as the input), then
// along that row (each output pixel from the columns its horizontal kernel covers). Taking the
// vertical pass first needs one row of working memory however far the picture shrinks; a general
// library that keeps a ring of horizontally filtered rows needs as many rows as the vertical
// kernel is wide, which for a 16384-pixel side shrunk to a few pixels is gigabytes.
//
// The bytes are those of the plain sums: each output channel is 0 + w0 * c0 + w1 * c1 + ... over
// its taps in ascending order, in f32, rounded once. The vector kernels keep that order lane by
// lane; they leave out taps of weight 0 and start from the first product instead of from 0, which
// changes at most the sign of a zero sum (every value is finite), never a byte. A missing tile
// reads as zeros, whose taps are left out the same way.
#include "engine/resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/instruction_set.h"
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
// are folded onto the edge pixel. Weights of 0 at either end of a window are left out.
struct Taps {
    std::vector<uint32_t> first, count;
    std::vector<size_t> offset;
    std::vector<float> w;
    size_t widest = 0;  // the largest count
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
        std::vector<float> ws(acc.size());
        for (size_t i = 0; i < acc.size(); ++i) {
            ws[i] = static_cast<float>(total != 0.0 ? acc[i] / total : 0.0);
        }
        size_t s = 0, e = ws.size();
        while (s + 1 < e && ws[s] == 0.0f) ++s;
        while (e - 1 > s && ws[e - 1] == 0.0f) --e;
        t.first[o] = static_cast<uint32_t>(a + static_cast<int64_t>(s));
        t.count[o] = static_cast<uint32_t>(e - s);
        t.offset[o] = t.w.size();
        t.w.insert(t.w.end(), ws.begin() + static_cast<ptrdiff_t>(s),
                   ws.begin() + static_cast<ptrdiff_t>(e));
        t.widest = std::max<size_t>(t.widest, e - s);
    }
    return t;
}

// The horizontal taps laid out for the kernels: every output pixel reads `width` column pixels
// from first[x], groups of four pixels side by side (see horizontal()), with weights of 0 after
// a pixel's own taps. The pixels up to the next multiple of four read column 0 with weights 0.
struct RowTaps {
    size_t width = 0;
    std::vector<uint32_t> first;
    std::vector<float> w;
};

RowTaps lay_out(const Taps& t) {
    RowTaps r;
    r.width = t.widest;
    const size_t out = t.first.size(), padded = (out + 3) / 4 * 4;
    r.first.assign(padded, 0);
    r.w.assign(padded * r.width, 0.0f);
    for (size_t x = 0; x < out; ++x) {
        r.first[x] = t.first[x];
        for (size_t k = 0; k < t.count[x]; ++k) {
            r.w[(x / 4 * r.width + k) * 4 + x % 4] = t.w[t.offset[x] + k];
        }
    }
    return r;
}

struct ResampleKernels {
    void (*vertical)(float* col, const uint8_t* const* rows, const float* w, size_t taps, size_t n,
                     bool cap);
    bool (*horizontal)(uint8_t* out, const float* col, const uint32_t* first, const float* w,
                       size_t width, uint32_t x0, uint32_t x1, bool cap);
};

#define KERNELS_FILE "engine/resample_kernels.inc"
#include "engine/per_instruction_set.inc"
#undef KERNELS_FILE

const ResampleKernels& kernels() {
#if defined(__x86_64__)
    return instruction_set_pick(portable::KERNELS, avx2::KERNELS, avx512::KERNELS);
#else
    return portable::KERNELS;
#endif
}

// Premultiplied pixels in blocks of rows `stride` bytes apart: a picture is one block, a layer
// 256 x 256 tiles. `cap` caps every colour byte at its alpha as it is read or written.
template <class Byte>
struct Blocks {
    uint32_t width = 0, height = 0;  // pixels
    uint32_t block_side_x = 0, block_side_y = 0;
    uint32_t cols = 0, rows = 0;
    size_t stride = 0;
    std::vector<Byte*> blocks;  // rows of cols; null reads as transparent
    bool cap = false;
    // Blocks made on their first use, by make(index), where `lazy` is set (when not empty).
    std::vector<uint8_t> lazy;
    std::function<Byte*(size_t)> make;

    bool present(size_t i) const { return blocks[i] || (!lazy.empty() && lazy[i]); }
    Byte* row(uint32_t col, uint32_t y) const {
        const size_t i = size_t{y / block_side_y} * cols + col;
        Byte* b = blocks[i] || lazy.empty() || !lazy[i] ? blocks[i] : make(i);
        return b ? b + size_t{y % block_side_y} * stride : nullptr;
    }
    uint32_t x0(uint32_t col) const { return col * block_side_x; }
    uint32_t x1(uint32_t col) const { return std::min(width, (col + 1) * block_side_x); }
};

template <class Byte>
Blocks<Byte> picture_blocks(uint32_t w, uint32_t h, Byte* px) {
    return {w, h, w, h, 1, 1, size_t{w} * 4, {px}, false, {}, {}};
}

template <class Byte>
Blocks<Byte> tile_blocks(uint32_t w, uint32_t h) {
    Blocks<Byte> b{w, h, TILE_SIZE, TILE_SIZE, 0, 0, TILE_SIZE * 4, {}, true, {}, {}};
    b.cols = (w + TILE_SIZE - 1) / TILE_SIZE;
    b.rows = (h + TILE_SIZE - 1) / TILE_SIZE;
    b.blocks.assign(size_t{b.cols} * b.rows, nullptr);
    return b;
}

// Every output row of `dst`'s blocks from `src` with the vertical taps v and the horizontal
// taps h (rows below the picture and columns right of it are zeroed; missing blocks are left
// out); `visible` (one flag per block of dst, or null) learns which blocks received an alpha byte
// other than 0. Blocks of 16 rows go to the pool; each output row depends only on the input, so
// the bytes do not depend on the number of threads.
void resample_blocks(const Blocks<const uint8_t>& src, const Blocks<uint8_t>& dst, const Taps& v,
                     const RowTaps& h, std::atomic<bool>* visible) {
    const ResampleKernels& k = kernels();
    // Rows of blocks with at least one block to write.
    std::vector<uint8_t> wanted(dst.rows, 0);
    for (size_t b = 0; b < dst.blocks.size(); ++b) wanted[b / dst.cols] |= dst.present(b);
    const uint32_t all_rows = dst.rows * dst.block_side_y;
    constexpr uint32_t ROWS_PER_TASK = 16;
    parallel_for_each_index((all_rows + ROWS_PER_TASK - 1) / ROWS_PER_TASK, [&](size_t task) {
        // The row as wide as the input, and room past its end for the taps of 0 to read.
        std::vector<float> col((size_t{src.width} + h.width) * 4, 0.0f);
        std::vector<const uint8_t*> rows;
        std::vector<float> ws;
        const uint32_t y0 = static_cast<uint32_t>(task * ROWS_PER_TASK);
        const uint32_t y1 = std::min(all_rows, y0 + ROWS_PER_TASK);
        for (uint32_t y = y0; y < y1; ++y) {
            if (!wanted[y / dst.block_side_y]) continue;
            if (y >= dst.height) {
                for (uint32_t c = 0; c < dst.cols; ++c) {
                    if (uint8_t* out = dst.row(c, y))
                        std::memset(out, 0, dst.block_side_x * size_t{4});
                }
                continue;
            }
            // Down the columns, a block column at a time.
            for (uint32_t c = 0; c < src.cols; ++c) {
                float* out = col.data() + size_t{src.x0(c)} * 4;
                const size_t n = size_t{src.x1(c) - src.x0(c)} * 4;
                rows.clear();
                ws.clear();
                for (uint32_t t = 0; t < v.count[y]; ++t) {
                    const float wt = v.w[v.offset[y] + t];
                    const uint8_t* r = src.row(c, v.first[y] + t);
                    if (wt == 0.0f || !r) continue;
                    rows.push_back(r);
                    ws.push_back(wt);
                }
                if (rows.empty()) {
                    std::fill(out, out + n, 0.0f);
                } else {
                    k.vertical(out, rows.data(), ws.data(), rows.size(), n, src.cap);
                }
            }
            // Along the row, a block column at a time.
            for (uint32_t c = 0; c < dst.cols; ++c) {
                uint8_t* out = dst.row(c, y);
                if (!out) continue;
                const uint32_t x0 = dst.x0(c), x1 = dst.x1(c);
                const bool any = k.horizontal(out, col.data(), h.first.data(), h.w.data(), h.width,
                                              x0, x1, dst.cap);
                const size_t written = size_t{x1 - x0} * 4;
                std::memset(out + written, 0, dst.block_side_x * size_t{4} - written);
                const size_t b = size_t{y / dst.block_side_y} * dst.cols + c;
                // Read before written: the flags share a cache line that every thread would
                // otherwise keep taking from the others.
                if (any && visible && !visible[b].load(std::memory_order_relaxed)) {
                    visible[b].store(true, std::memory_order_relaxed);
                }
            }
        }
    });
}

}  // namespace

RgbaImage resample_rgba(const RgbaImage& src, uint32_t width, uint32_t height,
                        ResampleFilter filter) {
    if (src.width == 0 || src.height == 0 || width == 0 || height == 0 ||
        src.pixels.size() < size_t{src.width} * src.height * 4) {
        return RgbaImage::blank(width, height);
    }
    RgbaImage out = RgbaImage::unset(width, height);  // every byte is written
    resample_blocks(picture_blocks(src.width, src.height, src.pixels.data()),
                    picture_blocks(width, height, out.pixels.data()),
                    make_taps(src.height, height, filter),
                    lay_out(make_taps(src.width, width, filter)), nullptr);
    return out;
}

TileMap<Tile> resample_tiles(const TileMap<Tile>& tiles, uint32_t width, uint32_t height,
                             uint32_t new_width, uint32_t new_height, ResampleFilter filter) {
    TileMap<Tile> out;
    if (width == 0 || height == 0 || new_width == 0 || new_height == 0) return out;
    Blocks<const uint8_t> src = tile_blocks<const uint8_t>(width, height);
    for (uint32_t ty = 0; ty < src.rows; ++ty) {
        for (uint32_t tx = 0; tx < src.cols; ++tx) {
            const Tile* t = tile_get(tiles, {int32_t(tx), int32_t(ty)});
            if (t) src.blocks[size_t{ty} * src.cols + tx] = t->px.data();
        }
    }
    const Taps v = make_taps(height, new_height, filter);
    const Taps h = make_taps(width, new_width, filter);
    // The tile rows (columns) of the old canvas that each tile row (column) of the new one reads.
    auto reach = [](const Taps& t, uint32_t tiles, uint32_t out) {
        std::vector<std::pair<uint32_t, uint32_t>> r(tiles);
        for (uint32_t i = 0; i < tiles; ++i) {
            const uint32_t a = i * TILE_SIZE, b = std::min(out, a + TILE_SIZE) - 1;
            r[i] = {t.first[a] / TILE_SIZE, (t.first[b] + t.count[b] - 1) / TILE_SIZE};
        }
        return r;
    };
    Blocks<uint8_t> dst = tile_blocks<uint8_t>(new_width, new_height);
    const auto rows = reach(v, dst.rows, new_height), cols = reach(h, dst.cols, new_width);
    // Every tile of the new canvas that reads an old tile is made when the pool first writes to it
    // (so that taking pool memory, which may map and fault it, overlaps the filtering), written
    // whole, and dropped again when nothing in it is visible; the others would be transparent.
    const size_t n = dst.blocks.size();
    dst.lazy.assign(n, 0);
    for (uint32_t ty = 0; ty < dst.rows; ++ty) {
        for (uint32_t tx = 0; tx < dst.cols; ++tx) {
            bool reads = false;
            for (uint32_t sy = rows[ty].first; sy <= rows[ty].second && !reads; ++sy) {
                for (uint32_t sx = cols[tx].first; sx <= cols[tx].second && !reads; ++sx) {
                    reads = src.blocks[size_t{sy} * src.cols + sx] != nullptr;
                }
            }
            dst.lazy[size_t{ty} * dst.cols + tx] = reads;
        }
    }
    std::vector<Shared<Tile>> made(n);
    std::vector<uint8_t*> px(n, nullptr);
    std::vector<std::once_flag> once(n);
    dst.make = [&](size_t b) {
        std::call_once(once[b], [&] {
            made[b] = Shared<Tile>::unset();
            px[b] = made[b].make_mut().px.data();
        });
        return px[b];
    };
    const auto visible = std::make_unique<std::atomic<bool>[]>(n);
    resample_blocks(src, dst, v, lay_out(h), visible.get());
    for (size_t b = 0; b < n; ++b) {
        if (!made[b] || !visible[b].load(std::memory_order_relaxed)) continue;
        out.emplace(TileKey{int32_t(b % dst.cols), int32_t(b / dst.cols)}, std::move(made[b]));
    }
    return out;
}

}  // namespace ivelorn
