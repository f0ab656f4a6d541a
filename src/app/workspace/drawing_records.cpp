// An OpenDrawing is made, moved and ended here, where the workspace's records of it (the canvas
// input, tile cache, gradient preview, view, transform and adjustment) are complete types, so
// that the drawing's own file needs none of the workspace's headers; whether a stroke is live is
// asked of its canvas input here for the same reason.
#include <memory>

#include "app/open_drawing.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/gradient_preview.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/canvas_input_state.h"
#include "app/workspace/tools/transform_state.h"
#include "app/workspace/view.h"

namespace ivelorn {

OpenDrawing::OpenDrawing()
    : canvas_input(std::make_unique<CanvasInput>()), tile_cache(std::make_unique<TileCache>()) {}
OpenDrawing::OpenDrawing(OpenDrawing&& o) noexcept = default;
OpenDrawing& OpenDrawing::operator=(OpenDrawing&& o) noexcept = default;
OpenDrawing::~OpenDrawing() = default;

bool stroke_is_live(const OpenDrawing& drawing) {
    return stroke_is_live(drawing.canvas_input->gesture);
}

}  // namespace ivelorn
