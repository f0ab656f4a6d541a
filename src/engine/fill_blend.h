// The fill blend: one colour painted over the active layer with a per-pixel coverage, weighted by
// the selection. The bucket, the lasso fill and the selection fill all paint through it, a row at
// a time, so they agree to the byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/document.h"

namespace ivelorn {

// The colour of the fills: red in the low byte, then green, then blue.
constexpr uint32_t packed_rgb(Rgb c) {
    return uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16;
}

struct FillBlend {
    Layer* layer = nullptr;
    const TileMap<MaskTile>* selection = nullptr;  // null: every pixel at full strength
    uint8_t colour[3] = {0, 0, 0};
    uint32_t width = 0;  // the canvas; columns past it are never painted
    TileKeySet touched;  // every tile that received a painted pixel
};

// A blend of `colour` into `doc`'s active layer under its selection.
FillBlend fill_blend_new(Document& doc, uint32_t colour);

// Paints row y from column x0 with the coverages q (0 skips a pixel). With a selection, a pixel
// whose selection tile is absent is skipped and its coverage becomes (q * s + 127) / 255. A normal
// layer gets c = (Q * C + c * (255 - Q) + 127) / 255 and the same for alpha with C = 255; an
// alpha-locked layer paints only its existing tiles, with the colour premultiplied by the pixel's
// alpha, and keeps the alpha.
void fill_blend_row(FillBlend& blend, int32_t y, int32_t x0, std::span<const uint8_t> q);

std::vector<TileKey> fill_blend_keys(const FillBlend& blend);

}  // namespace ivelorn
