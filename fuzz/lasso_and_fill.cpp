// Feeds arbitrary floats to the lasso rasteriser and arbitrary small pictures, seeds and gaps to
// the paint bucket. Points may be NaN, infinite or huge; nothing may read or write out of bounds,
// and a lasso fill must paint exactly where the rasterised mask is non-zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/fill.h"
#include "engine/fill_blend.h"
#include "engine/lasso.h"

using namespace ivelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const uint32_t w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    const uint8_t tolerance = data[2];
    uint32_t gap;
    std::memcpy(&gap, data + 3, 4);
    const uint8_t mode = data[7];
    data += 8;
    size -= 8;

    if (mode & 1) {
        std::vector<Vec2> points(size / 8);
        if (!points.empty()) std::memcpy(points.data(), data, points.size() * 8);
        const std::vector<uint8_t> mask = rasterise_lasso(w, h, points);
        if (mask.size() != size_t{w} * h) std::abort();
        Document doc = document_new(w, h);
        lasso_fill(doc, points, 0xFFFFFF);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t a = layer_pixel(doc, 0, int32_t(x), int32_t(y)) >> 24;
                if (a != mask[size_t{y} * w + x]) std::abort();
            }
        }
        return 0;
    }

    // A picture of two colours, one bit a pixel.
    Document doc = document_new(w, h);
    for (uint32_t i = 0; i < size_t{w} * h && i / 8 < size; ++i) {
        if (!(data[i / 8] >> (i % 8) & 1)) continue;
        Tile& t = layer_tile_mut(doc.layers[0], int32_t(i % w) >> 8, int32_t(i / w) >> 8);
        t.px[tile_index(int32_t(i % w), int32_t(i / w)) * 4 + 3] = 255;
    }
    const int32_t sx = int32_t(gap % (w + 2)) - 1, sy = int32_t((gap >> 8) % (h + 2)) - 1;
    const std::vector<uint8_t> mask = fill_mask(doc, sx, sy, tolerance, mode & 2, gap);
    for (const uint8_t b : mask) {
        if (b > 1) std::abort();
    }
    fill_region(doc, sx, sy, 0x123456, tolerance, mode & 2, gap);
    return 0;
}
