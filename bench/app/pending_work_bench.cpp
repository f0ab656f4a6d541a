// The frames of a free transform and of a blur preview on a 4096 x 4096 drawing of 10 layers:
// what the main thread does in one frame while the pointer drags a handle or a blur radius.
//   - TransformLift: choosing the tool (once per transform): the layer copied out within its
//     bounds and shrunk to the 2048-pixel preview.
//   - TransformDragFrame: one frame of a Move drag: the handle maths and the tiles to redraw
//     (none: only the preview quad moves).
//   - BlurPreviewJob: the worker's filter run for one radius (how long until the preview shows);
//     BlurCoarsePreviewJob: the same as the coarse picture made while the slider is dragged.
//   - BlurPreviewArrivalFrame: the frame in which a preview arrives: the changed tiles are
//     composited again at the zoom that fits the canvas (and at zoom 1).
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/transform.h"
#include "busy_document.h"
#include "engine/filter.h"
#include "engine/layer_ops.h"

namespace ivelorn {
namespace {

constexpr ViewRect RECT{0, 52, 1280, 820};

App busy_app() {
    App app;
    app.drawing = open_drawing_new(bench::busy_document(), std::nullopt);
    app.drawing->view = std::make_unique<View>(fit_view(std::nullopt, 4096, 4096, RECT));
    return app;
}

void BM_TransformLift(benchmark::State& state) {
    App app = busy_app();
    for (auto _ : state) {
        set_tool(app, Tool::Transform);
        benchmark::DoNotOptimize(app.drawing->transform);
        state.PauseTiming();
        end_transform(app, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TransformLift)->Unit(benchmark::kMillisecond);

void BM_TransformDragFrame(benchmark::State& state) {
    App app = busy_app();
    set_tool(app, Tool::Transform);
    OpenDrawing& d = *app.drawing;
    const float zoom = d.view->zoom;
    render_dirty_tiles(*d.tile_cache, d.document, nullptr, zoom, 9, false);  // after the lift
    transform_canvas_frame(d, RECT, {.drag_started = true, .pointer = Vec2{100, 100}});
    float x = 100;
    for (auto _ : state) {
        x = x > 1000 ? 100 : x + 7;
        const CanvasCursor c = transform_canvas_frame(d, RECT, {.pointer = Vec2{x, 300}});
        auto tiles = render_dirty_tiles(*d.tile_cache, d.document, nullptr, zoom, 9, false);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_TransformDragFrame)->Unit(benchmark::kMicrosecond);

void BM_BlurPreviewJob(benchmark::State& state) {
    const Document doc = bench::busy_document();
    const FilterParams p{.kind = FilterKind::GaussianBlur, .p0 = float(state.range(0))};
    for (auto _ : state) {
        auto tiles = apply_filter(doc.layers[9], p, std::nullopt, doc.width, doc.height);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_BlurPreviewJob)->Arg(2)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_BlurCoarsePreviewJob(benchmark::State& state) {
    const Document doc = bench::busy_document();
    const FilterParams p{.kind = FilterKind::GaussianBlur, .p0 = float(state.range(0))};
    for (auto _ : state) {
        auto tiles = coarse_filter(doc.layers[9], p, doc.width, doc.height, COARSE_SHRINK);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_BlurCoarsePreviewJob)->Arg(2)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_BlurPreviewArrivalFrame(benchmark::State& state) {
    App app = busy_app();
    OpenDrawing& d = *app.drawing;
    const float zoom = state.range(0) == 0 ? d.view->zoom : 1.0f;
    const FilterParams p{.kind = FilterKind::GaussianBlur, .p0 = 8.0f};
    const TileMap<Tile> before = d.document.layers[9].tiles;
    const TileMap<Tile> after = apply_filter(d.document.layers[9], p, std::nullopt, 4096, 4096);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        d.document.layers[9].tiles = flip ? after : before;
        for (const auto& [key, tile] : after) d.tile_cache->dirty.insert(key);
        auto tiles = render_dirty_tiles(*d.tile_cache, d.document, nullptr, zoom, 9, false);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_BlurPreviewArrivalFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
