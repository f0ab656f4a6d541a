// Painting test layers by hand, shared by the engine tests.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/document.h"

namespace ivelorn::test {

using Px = std::array<uint8_t, 4>;

// Fills [x0, x1) x [y0, y1) of a layer with one premultiplied pixel.
inline void paint(Layer& layer, int x0, int y0, int x1, int y1, Px p) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Tile& t = layer_tile_mut(layer, x >> 8, y >> 8);
            std::copy(p.begin(), p.end(), &t.px[tile_index(x, y) * 4]);
        }
    }
}

}  // namespace ivelorn::test
