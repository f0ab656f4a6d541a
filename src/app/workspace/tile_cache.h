// The canvas texture cache of an open drawing. For now it holds only the set of tile keys whose
// composited picture must be rendered again; the textures join it with the canvas.
#pragma once

#include "engine/tile.h"

namespace ivelorn {

struct TileCache {
    TileKeySet dirty;
};

}  // namespace ivelorn
