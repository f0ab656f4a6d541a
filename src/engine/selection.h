// The selection: the shapes the select tool makes, and the operations that build, merge and
// reshape it. Every change ends in set_selection_from_mask, so the selection only ever holds
// canvas tiles with a selected pixel, and each new one gets its own id.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/document.h"

namespace ivelorn {

// Stored in the settings as its number.
enum class SelectShape : uint8_t {
    Rectangle = 0,
    Ellipse = 1,
    Lasso = 2,
    MagicWand = 3,  // the connected area of similar colour at the click
};
inline constexpr int SELECT_SHAPE_COUNT = 4;

// How a new mask merges into the selection. Any other number acts as Add.
enum class SelectCombine : uint8_t {
    New = 0,       // replaces the selection
    Add = 1,       // the larger coverage of the two
    Subtract = 2,  // the old coverage less the new
};

// Replaces the selection by a width x height row-major coverage mask. A mask without any selected
// pixel leaves no selection and keeps the id; a stored selection takes next_selection_id(), which
// advances on every call. A mask shorter than the canvas is refused: nothing changes.
void set_selection_from_mask(Document& doc, std::span<const uint8_t> mask);
// Every canvas pixel at full coverage.
void select_all(Document& doc);
// The alpha of layer `index` (nothing for an index past the end).
void selection_from_layer_alpha(Document& doc, size_t index);
// Every coverage b becomes 255 - b; without a selection, everything is selected.
void invert_selection(Document& doc);
// Merges a width x height mask: New stores it, Add keeps the larger coverage, Subtract gives
// ((255 - new) * old + 127) / 255 (without a selection: none).
void combine_selection(Document& doc, std::vector<uint8_t> mask, SelectCombine mode);
// Grows (amount >= 0) or shrinks the selection by `amount` pixels with a one-pixel soft edge,
// measured by a 3-4 chamfer distance from the pixels at coverage 128 or more; the canvas edge is
// no seed. Nothing without a selection or for a NaN amount.
void grow_shrink_selection(Document& doc, float amount);
// The box radius of a feather of `radius` pixels: round(radius / 1.7), at least 1, and capped so
// that a window of 2r + 1 stays far inside any integer type.
uint32_t feather_box_radius(float radius);
// Softens the selection's edge: three box passes each way of radius feather_box_radius(radius)
// over the coverage as floats, then each value rounded to a byte. Nothing without a selection.
void feather_selection(Document& doc, float radius);

struct SplitLayer {
    TileMap<Tile> selected;
    TileMap<Tile> unselected;
};
// Divides the layer's tiles by the selection coverage: each premultiplied channel c gives
// (c * m + 127) / 255 selected and (c * (255 - m) + 127) / 255 unselected. A tile without a
// selection tile goes shared into the unselected part; tiles left fully transparent are dropped.
SplitLayer split_layer_by_selection(const TileMap<Tile>& layer, const TileMap<MaskTile>& selection);

}  // namespace ivelorn
