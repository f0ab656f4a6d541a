// One canvas frame of a live stroke without a window: the tiles the stroke touched since the last
// frame are composited (stroke merged) and reduced, on a 4096 x 4096 drawing of 10 layers.
#include <benchmark/benchmark.h>

#include "app/workspace/tile_cache.h"
#include "engine/document.h"
#include "engine/layer_ops.h"
#include "engine/stroke.h"

namespace ivelorn {
namespace {

Document busy_document() {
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

void BM_LiveStrokeFrame(benchmark::State& state) {
    const Document doc = busy_document();
    const float zoom = state.range(0) == 0 ? 1.0f : 0.1f;
    Brush brush;
    brush.size = 60;
    Stroke stroke = stroke_new(brush, Rgb{200, 30, 30}, false, false, doc.width, doc.height);
    float x = 100;
    TileCache cache;
    for (auto _ : state) {
        // One frame of pointer motion: four samples, about 40 px.
        for (int i = 0; i < 4; ++i) {
            x = x > 4000 ? 100 : x + 10;
            stroke_add_point(stroke, x, 2000.0f + float(i), 1.0f);
        }
        cache.dirty.insert(stroke.touched.begin(), stroke.touched.end());
        stroke.touched.clear();
        auto tiles = render_dirty_tiles(cache, doc, &stroke, zoom, 9, false);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_LiveStrokeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ivelorn
