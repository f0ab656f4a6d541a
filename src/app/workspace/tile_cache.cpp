#include "app/workspace/tile_cache.h"

#include <algorithm>

#include "engine/document.h"

namespace ivelorn {

void invalidate_canvas(TileCache& cache, int32_t width, int32_t height) {
    const auto keys = canvas_tile_keys(static_cast<uint32_t>(std::max(width, 0)),
                                       static_cast<uint32_t>(std::max(height, 0)));
    cache.dirty.reserve(cache.dirty.size() + keys.size());
    cache.dirty.insert(keys.begin(), keys.end());
}

}  // namespace ivelorn
