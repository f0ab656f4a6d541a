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
#include "app/workspace/tool_input.h"
#include "app/workspace/tools/transform.h"
#include "engine/filter.h"
#include "engine/layer_ops.h"

namespace ivelorn {
namespace {

constexpr ViewRect RECT{0, 52, 1280, 820};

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
    doc.active = 9;
    return doc;
}

App busy_app() {
    App app;
    app.drawing = open_drawing_new(busy_document(), std::nullopt);
    app.drawing->view = fit_view(std::nullopt, 4096, 4096, RECT);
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
    render_dirty_tiles(d.tile_cache, d.document, nullptr, zoom, 9, false);  // after the lift
    transform_canvas_frame(d, RECT, {.drag_started = true, .pointer = Vec2{100, 100}});
    float x = 100;
    for (auto _ : state) {
        x = x > 1000 ? 100 : x + 7;
        const CanvasCursor c = transform_canvas_frame(d, RECT, {.pointer = Vec2{x, 300}});
        auto tiles = render_dirty_tiles(d.tile_cache, d.document, nullptr, zoom, 9, false);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_TransformDragFrame)->Unit(benchmark::kMicrosecond);

void BM_BlurPreviewJob(benchmark::State& state) {
    const Document doc = busy_document();
    const FilterParams p{.kind = FilterKind::GaussianBlur, .p0 = float(state.range(0))};
    for (auto _ : state) {
        auto tiles = apply_filter(doc.layers[9], p, std::nullopt, doc.width, doc.height);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_BlurPreviewJob)->Arg(2)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_BlurCoarsePreviewJob(benchmark::State& state) {
    const Document doc = busy_document();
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
        for (const auto& [key, tile] : after) d.tile_cache.dirty.insert(key);
        auto tiles = render_dirty_tiles(d.tile_cache, d.document, nullptr, zoom, 9, false);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_BlurPreviewArrivalFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
