// Filters of a whole layer: the request (FilterKind, FilterParams) and apply_filter, which works
// out the region to process, runs the filter on a dense copy of it and blends the result back
// under the selection.
//
// apply_filter:
//   1. a request that changes nothing, an empty layer, or a region that misses the selection or
//      the canvas gives the layer's tiles back unchanged (all shared);
//   2. the target is the content bounds grown by the filter's reach, cut to the selection bounds
//      and the canvas; the source is the target grown by the reach once more;
//   3. the source is copied into a dense buffer and filtered;
//   4. each tile under the target is blended from the filtered and the old pixels by the
//      selection's coverage; a tile left fully transparent is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/document.h"
#include "engine/tile.h"

namespace ivelorn {

enum class FilterKind : uint8_t {
    GaussianBlur = 0,             // p0 radius
    MotionBlur = 1,               // p0 distance, p1 angle in degrees
    Sharpen = 2,                  // p0 amount, p1 radius
    Noise = 3,                    // p0 amount, flag monochrome
    HueSaturationBrightness = 4,  // p0 hue in degrees, p1 .. p4 saturation, brightness,
                                  // contrast, warmth; flag invert
};

struct FilterParams {
    FilterKind kind = FilterKind::GaussianBlur;
    bool flag = false;
    float p0 = 0.0f;
    float p1 = 0.0f;
    float p2 = 0.0f;
    float p3 = 0.0f;
    float p4 = 0.0f;
};

// True when the two requests give the same picture: the same kind and equal values (compared
// exactly) in the fields that kind uses.
bool filter_params_equal(const FilterParams& a, const FilterParams& b);

// True when the request leaves every pixel as it is (a NaN parameter never counts as that).
bool filter_changes_nothing(const FilterParams& params);

// The layer's new tiles with the filter applied inside the selection (none: everywhere). Tiles
// the filter did not change are shared with the layer, which is only read.
TileMap<Tile> apply_filter(const Layer& layer, const FilterParams& params,
                           const std::optional<TileMap<MaskTile>>& selection, uint32_t width,
                           uint32_t height);

// The w x h rectangle of the layer at (x, y) as a dense RGBA8 buffer; transparent where the
// layer has no tile.
std::vector<uint8_t> crop_layer_region(const TileMap<Tile>& tiles, int32_t x, int32_t y, uint32_t w,
                                       uint32_t h);

}  // namespace ivelorn
