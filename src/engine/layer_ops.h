// Commands on the layer list and on the canvas as a whole, and the two conversions between a
// layer and a straight-alpha picture. Plain synchronous functions: what cannot apply does nothing;
// refusals shown to the user, the undo snapshot and the redraw belong to the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/bounds.h"
#include "engine/document.h"
#include "engine/image.h"

namespace ivelorn {

enum class MoveDirection : uint8_t {
    Down = 0,  // towards index 0
    Up = 1,
};

// A new empty layer with id next_layer_id, directly above the active layer; it becomes active.
void add_layer(Document& doc, std::string name);
// A copy of layer `index` named "<name> copy", sharing its tiles, with a new id, directly above
// it; it becomes active. Nothing for an index past the end.
void duplicate_layer(Document& doc, size_t index);
// Removes layer `index` when there are at least two layers; active = min(active, last index).
void delete_layer(Document& doc, size_t index);
// Swaps layer `index` with its neighbour in `dir`; the active index follows the moved layer.
void move_layer(Document& doc, size_t index, MoveDirection dir);
// Blends layer `index` onto the layer below with its opacity, blend and clip flag (a hidden
// layer is dropped unmerged), removes it and makes the layer below active. Nothing for index 0 or
// past the end.
void merge_layer_down(Document& doc, size_t index);
// Replaces every layer by one "Layer 1" holding the visible picture of the frame to flatten,
// without the paper.
void flatten_layers(Document& doc);

// Mirrors every layer left to right; the selection is kept where it is.
void flip_canvas_horizontal(Document& doc);
// Mirrors every layer top to bottom; the selection is removed.
void flip_canvas_vertical(Document& doc);
// Rotates every layer by 90 degrees and swaps width and height; the selection is removed.
void rotate_canvas_90(Document& doc, bool clockwise);
// New canvas size (each side clamped to 1..16384). With `scale` every layer is resampled to it
// (the offset is ignored); without, every layer keeps its size and is placed at (ox, oy). The
// selection is removed.
void resize_canvas(Document& doc, uint32_t width, uint32_t height, bool scale, int32_t ox,
                   int32_t oy);
// Crops to the rectangle (x1, y1 exclusive); nothing when it is empty.
void crop_canvas(Document& doc, Rect rect);

// "Layer N" for the smallest N >= 1 that no layer is named exactly.
std::string unique_layer_name(const std::vector<Layer>& layers);
// The rectangle to crop to: the selection rectangle when given, else the union of the content
// bounds of every layer (hidden ones too); none when both give nothing.
std::optional<Rect> content_bounds(const std::optional<Rect>& selection_rect,
                                   const std::vector<Layer>& layers);

// Replaces the pixels of layer `index` by the straight-alpha `image` with its top-left corner at
// (ox, oy); only visible pixels inside the canvas are stored. Nothing for an index past the end
// or an image whose pixel buffer is shorter than its size says.
void set_layer_from_image(Document& doc, size_t index, const RgbaImage& image, int32_t ox,
                          int32_t oy);
// A new layer named `name` (add_layer) holding `image` at (ox, oy) (set_layer_from_image).
void add_picture_layer(Document& doc, std::string name, const RgbaImage& image, int32_t ox,
                       int32_t oy);
// The layer's tiles as a straight-alpha width x height picture.
RgbaImage layer_to_image(uint32_t width, uint32_t height, const TileMap<Tile>& tiles);

}  // namespace ivelorn
