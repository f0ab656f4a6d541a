// What a copy costs before anything reaches the clipboard: the copied picture taken from the
// active layer or merged from every layer, on the largest canvas with a small painted area (a
// copy is cut to what it holds first, so it should cost what the area costs, not the canvas),
// and the two formats it is offered in. Also one gradient build, which a gradient drag runs once
// a frame, over a whole 4096 x 4096 canvas and inside a small selection.
#include <benchmark/benchmark.h>

#include "app/workspace/clipboard_picture.h"
#include "app/workspace/tools/gradient.h"
#include "engine/document.h"
#include "engine/layer_ops.h"
#include "engine/selection.h"

namespace ivelorn {
namespace {

// 16384 x 16384 with two layers, a 300 x 200 painted area in each.
Document large_canvas_small_paint() {
    Document doc = document_new(MAX_CANVAS_SIDE, MAX_CANVAS_SIDE);
    add_layer(doc, "top");
    for (size_t l = 0; l < doc.layers.size(); ++l) {
        for (int32_t y = 5000; y < 5200; ++y) {
            for (int32_t x = 7000 + int32_t(l) * 100; x < 7300 + int32_t(l) * 100; ++x) {
                Tile& t = layer_tile_mut(doc.layers[l], x >> TILE_SHIFT, y >> TILE_SHIFT);
                uint8_t* p = &t.px[tile_index(x, y) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255;
            }
        }
    }
    return doc;
}

void BM_CopiedPicture(benchmark::State& state) {
    const Document doc = large_canvas_small_paint();
    const bool merged = state.range(0) == 1;
    for (auto _ : state) {
        std::optional<CopiedPicture> copied = copied_picture(doc, merged);
        benchmark::DoNotOptimize(copied);
    }
}
BENCHMARK(BM_CopiedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ClipboardFormats(benchmark::State& state) {
    const std::optional<CopiedPicture> copied = copied_picture(large_canvas_small_paint(), true);
    for (auto _ : state) {
        auto formats = clipboard_formats(copied->image);
        benchmark::DoNotOptimize(formats);
    }
}
BENCHMARK(BM_ClipboardFormats)->Unit(benchmark::kMillisecond);

void BM_GradientBuild(benchmark::State& state) {
    Document doc = document_new(4096, 4096);
    if (state.range(0) == 1) {
        std::vector<uint8_t> mask(size_t(4096) * 4096, 0);
        for (int y = 1000; y < 1200; ++y)
            for (int x = 1000; x < 1300; ++x) mask[size_t(y) * 4096 + size_t(x)] = 255;
        set_selection_from_mask(doc, mask);
    }
    float end = 1000;
    for (auto _ : state) {
        end = end > 4000 ? 1000 : end + 7;
        Stroke s = gradient_fill(doc, {10, 20, 30}, {500, 500}, {end, 900}, false);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_GradientBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
