#include "app/open_drawing.h"

namespace ivelorn {

void mark_tiles_dirty(OpenDrawing& drawing, const std::vector<TileKey>& keys) {
    drawing.tile_cache.dirty.insert(keys.begin(), keys.end());
    drawing.modified = true;
    drawing.change_counter += 1;
}

}  // namespace ivelorn
