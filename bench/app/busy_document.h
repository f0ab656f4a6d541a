// The drawing the app benchmarks work on: 4096 x 4096, ten layers, two of every three tiles of
// each layer filled with translucent noise, one Multiply layer and one at half opacity.
#pragma once

#include "engine/document.h"
#include "engine/layer_ops.h"

namespace ivelorn::bench {

inline Document busy_document() {
    Document doc = document_new(4096, 4096);
    for (int i = 1; i < 10; ++i) add_layer(doc, unique_layer_name(doc.layers));
    for (size_t l = 0; l < doc.layers.size(); ++l) {
        for (int32_t ty = 0; ty < 16; ++ty) {
            for (int32_t tx = 0; tx < 16; ++tx) {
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
    doc.layers[3].blend = BlendMode::Multiply;
    doc.layers[6].opacity = 0.5f;
    doc.active = 9;
    return doc;
}

}  // namespace ivelorn::bench
