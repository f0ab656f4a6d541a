// The small picture of a drawing stored as preview.png: reduced with a box filter to fit within
// 512 x 512, never enlarged.
#pragma once

#include <cstdint>

#include "engine/image.h"

namespace ivelorn {

inline constexpr uint32_t PREVIEW_MAX_SIDE = 512;

struct Size2 {
    uint32_t width = 0;
    uint32_t height = 0;
};

// s = min(512 / max(width, height), 1) in f32; each side max(1, trunc(side * s)).
Size2 preview_size(uint32_t width, uint32_t height);

// Box-filter reduction: output pixel (i, j) is the truncated per-channel mean of the source
// pixels x in [i * W / w, (i + 1) * W / w), y in [j * H / h, (j + 1) * H / h) (integer
// division), at least one pixel each way. Same size gives a copy. Rows are spread over the pool.
RgbaImage thumbnail_box(const RgbaImage& src, uint32_t width, uint32_t height);

}  // namespace ivelorn
