// The open drawing: the document with the bookkeeping of its changes.
#pragma once

#include <cstdint>
#include <vector>

#include "app/workspace/tile_cache.h"
#include "engine/document.h"

namespace ivelorn {

struct OpenDrawing {
    Document doc;
    TileCache tile_cache;
    bool modified = false;        // false when opened or created
    uint64_t change_counter = 1;  // 1 when opened or created; +1 for every change
};

// Adds the keys to the dirty set of the drawing's tile cache, then sets the modified flag and
// counts one change, even when the list is empty.
void mark_tiles_dirty(OpenDrawing& drawing, const std::vector<TileKey>& keys);

}  // namespace ivelorn
