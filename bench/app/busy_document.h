// The drawing the app benchmarks work on: by default 4096 x 4096 with ten layers, two of every
// three tiles of each layer filled with translucent noise, one Multiply layer and one at half
// opacity (given fewer than seven layers, whichever of those two exist).
#pragma once

#include "engine/document.h"
#include "engine/layer_ops.h"

namespace ivelorn::bench {

inline Document busy_document(uint32_t width = 4096, uint32_t height = 4096, size_t layers = 10) {
    Document doc = document_new(width, height);
    for (size_t i = 1; i < layers; ++i) add_layer(doc, unique_layer_name(doc.layers));
    for (size_t l = 0; l < doc.layers.size(); ++l) {
        for (int32_t ty = 0; ty < tile_rows(height); ++ty) {
            for (int32_t tx = 0; tx < tile_cols(width); ++tx) {
                if ((tx + ty + int32_t(l)) % 3 == 0) continue;
                Tile& t = layer_tile_mut(doc.layers[l], tx, ty);
                for (size_t i = 0; i < TILE_PIXELS; ++i) {
                    const uint8_t a = uint8_t(64 + 16 * l);
                    t.px[i * 4 + 0] = uint8_t((i * 7 + l * 31) % a);
                    t.px[i * 4 + 1] = uint8_t((i * 3) % a);
                    t.px[i * 4 + 2] = uint8_t(l * 5 % a);
                    t.px[i * 4 + 3] = a;
                }
            }
        }
    }
    if (doc.layers.size() > 3) doc.layers[3].blend = BlendMode::Multiply;
    if (doc.layers.size() > 6) doc.layers[6].opacity = 0.5f;
    doc.active = doc.layers.size() - 1;
    return doc;
}

}  // namespace ivelorn::bench
