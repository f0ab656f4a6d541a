// What the canvas shows while a gradient is dragged: only the part on screen, composited at about
// the screen's resolution. Computing the gradient and compositing every tile of a large canvas at
// full size for each frame of the drag costs several frames; the gradient is written into the
// layer, at full size, when the drag is let go (tools/gradient.h).
//
// The preview is the drawing shrunk by a power of two (`scale`, from the zoom), with the gradient
// stroke made for the shrunk drawing and merged by composite_tile, as the canvas merges any live
// stroke: the same layers, blend modes, selection and alpha lock, seen at a coarser grain. Its
// tiles are 256 x 256 preview pixels, each covering scale x scale canvas tiles, and the canvas
// draws the preview tiles on screen in place of the canvas tiles beneath them.
//
// Once a frame, update_gradient_preview:
//   1. makes the preview anew when there is none yet, or when the scale, the drawing's revision
//      or the shown flip-book frame changed (the shrunk drawing is kept for the drag: the drawing
//      does not change while the pointer is held);
//   2. finds the preview tiles on screen and shrinks the layers and the selection there, the first
//      time each comes on screen (from the press on, so the first move's frame has less to do);
//   3. renders every preview tile on screen when the gradient changed, else only those newly on
//      screen, and uploads them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/workspace/tile_cache.h"
#include "app/workspace/view.h"
#include "engine/document.h"
#include "engine/geometry.h"

namespace ivelorn {

struct App;

struct GradientPreview {
    uint32_t scale = 1;  // canvas pixels per preview pixel, a power of two
    // What the shrunk drawing was made for.
    uint64_t drawing_revision = 0;
    uint64_t frame = 0;
    bool onion = false;
    // The drawing shrunk by `scale`: its layers and selection hold the `shrunk` tiles only.
    Document small;
    TileKeySet shrunk;
    // The gradient the shown tiles were rendered for, in canvas pixels.
    Vec2 start;
    Vec2 end;
    bool radial = false;
    Rgb colour;
    TileKeySet shown;  // preview tiles on screen, rendered for the gradient above
    TileCache textures;
};

inline constexpr uint32_t MAX_PREVIEW_SCALE = 64;

// Canvas pixels per preview pixel at `zoom`: the power of two nearest to 1 / zoom, so that a
// preview pixel spans 0.71 to 1.41 screen points; 1 when magnified (and for NaN), at most 64.
uint32_t preview_scale(float zoom);

// The preview tiles of a width x height drawing shrunk by `scale` that meet `rect`, row by row.
std::vector<TileKey> preview_tiles_on_screen(const View& view, const ViewRect& rect, uint32_t width,
                                             uint32_t height, uint32_t scale);

// Steps 1 to 3 above for the gradient the drawing's canvas input is dragging (step 3 once it has
// moved); drops the preview when none is being dragged (or there is no view or no service yet).
void update_gradient_preview(App& app, const ViewRect& rect,
                             const std::shared_ptr<TextureService>& service);

// Whether the canvas tile at `key` is drawn by the preview this frame.
bool preview_covers(const GradientPreview& preview, TileKey key);

}  // namespace ivelorn
