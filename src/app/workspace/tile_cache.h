// The canvas texture cache of an open drawing: the set of tiles whose composited picture must be
// rendered again (the textures join it with the canvas).
#pragma once

#include <cstdint>

#include "engine/tile.h"

namespace ivelorn {

struct TileCache {
    TileKeySet dirty;
};

// Marks every tile of a width x height canvas dirty, after a change of the whole picture.
void invalidate_canvas(TileCache& cache, int32_t width, int32_t height);

}  // namespace ivelorn
