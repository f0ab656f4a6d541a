/*
 * Shrinks a picture by averaging blocks of source pixels. preview_size picks the target size, and
 * thumbnail_box gives each output pixel a footprint of whole source pixels and stores their mean.
 * The column footprints are worked out once and then only read, while the row jobs run in
 * parallel, each with its own sums and its own output row, so they need no locking.
 */
#include "files/thumbnail.h"

#include <algorithm>
#include <vector>

#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {

Size2 preview_size(uint32_t width, uint32_t height) {
    const float s = std::min(
        static_cast<float>(PREVIEW_MAX_SIDE) / static_cast<float>(std::max({width, height, 1u})),
        1.0f);
    const float w = static_cast<float>(width) * s;
    const float h = static_cast<float>(height) * s;
    // A very thin picture would truncate to nothing: 10000 x 3 scales by 0.0512 to 512 x 0.15, and
    // the lower bound makes that 512 x 1.
    return {std::max(1u, sat_cast<uint32_t>(w)), std::max(1u, sat_cast<uint32_t>(h))};
}

RgbaImage thumbnail_box(const RgbaImage& src, uint32_t width, uint32_t height) {
    if (src.width == width && src.height == height) return src;
    RgbaImage out = RgbaImage::blank(width, height);
    if (width == 0 || height == 0 || src.width == 0 || src.height == 0) return out;
    // Column footprints, shared by every row.
    std::vector<uint32_t> x0(width), x1(width);
    for (uint32_t i = 0; i < width; ++i) {
        // The product is taken in 64 bits because i * src.width can pass 32. Reducing 10 columns
        // to 4 gives the footprints 0-2, 2-5, 5-7 and 7-10, without gap or overlap.
        x0[i] = static_cast<uint32_t>(uint64_t{i} * src.width / width);
        x1[i] = std::max(x0[i] + 1, static_cast<uint32_t>(uint64_t{i + 1} * src.width / width));
        x1[i] = std::min(x1[i], src.width);
        x0[i] = std::min(x0[i], x1[i] - 1);
    }
    parallel_for_each_index(height, [&](size_t j) {
        uint32_t y0 = static_cast<uint32_t>(uint64_t{j} * src.height / height);
        uint32_t y1 =
            std::max(y0 + 1, static_cast<uint32_t>(uint64_t{j + 1} * src.height / height));
        y1 = std::min(y1, src.height);
        y0 = std::min(y0, y1 - 1);
        // Column sums of the footprint's rows, then the box of each output pixel.
        std::vector<uint64_t> col(size_t{src.width} * 4, 0);
        for (uint32_t y = y0; y < y1; ++y) {
            const uint8_t* row = src.pixel(0, y);
            for (size_t k = 0; k < col.size(); ++k) col[k] += row[k];
        }
        uint8_t* dst = out.pixel(0, static_cast<uint32_t>(j));
        for (uint32_t i = 0; i < width; ++i) {
            uint64_t sum[4] = {0, 0, 0, 0};
            for (uint32_t x = x0[i]; x < x1[i]; ++x)
                for (int c = 0; c < 4; ++c) sum[c] += col[size_t{x} * 4 + c];
            // Never zero, since the clamps above leave at least one column and one row in each
            // footprint.
            const uint64_t n = uint64_t{x1[i] - x0[i]} * (y1 - y0);
            for (int c = 0; c < 4; ++c) dst[size_t{i} * 4 + c] = static_cast<uint8_t>(sum[c] / n);
        }
    });
    return out;
}

}  // namespace ivelorn
