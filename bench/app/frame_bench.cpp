// One canvas frame of a live stroke without a window: the tiles the stroke touched since the last
// frame are composited (stroke merged) and reduced, on a 4096 x 4096 drawing of 10 layers.
#include <benchmark/benchmark.h>

#include "app/workspace/tile_cache.h"
#include "busy_document.h"
#include "engine/document.h"
#include "engine/layer_ops.h"
#include "engine/stroke.h"

namespace ivelorn {
namespace {

void BM_LiveStrokeFrame(benchmark::State& state) {
    const Document doc = bench::busy_document();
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
