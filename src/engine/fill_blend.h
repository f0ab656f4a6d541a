// The fill blend: one colour painted over the active layer with a per-pixel coverage, weighted by
// the selection. The bucket, the lasso fill and the selection fill all paint through it, a row at
// a time, so they agree to the byte.
#pragma once

#include <cstdint>
#include <functional>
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
    uint32_t height = 0;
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

// The coverages of row y for columns x0 .. x0 + q.size() - 1 (a tile's part of the row), written
// into q.
using FillCoverRow = std::function<void(int32_t y, int32_t x0, std::span<uint8_t> q)>;

// fill_blend_row for every row of the canvas, top to bottom, with the coverages that `cover`
// writes; the tiles are painted side by side on the shared pool. The pixels, the tiles written and
// the order of fill_blend_keys are those of the rows painted one after another. `cover` is called
// from several threads at once and may be asked for a part of a row twice.
void fill_blend_canvas(FillBlend& blend, const FillCoverRow& cover);

std::vector<TileKey> fill_blend_keys(const FillBlend& blend);

}  // namespace ivelorn
