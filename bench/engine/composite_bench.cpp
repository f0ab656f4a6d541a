// Compositing speed: one tile of the canvas (the per-frame hot path) and the flattened picture.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/composite.h"
#include "engine/parallel.h"
#include "engine/stroke.h"

namespace ivelorn {
namespace {

// Random premultiplied pixels, mostly opaque with some soft and empty areas, as a painting has.
void fill_tile(Tile& t, std::mt19937& rng) {
    for (size_t i = 0; i < TILE_PIXELS; ++i) {
        const uint32_t r = rng();
        uint8_t a = (r & 3) == 0 ? static_cast<uint8_t>(r >> 8) : 255;
        if ((r & 60) == 0) a = 0;
        for (int c = 0; c < 3; ++c) t.px[i * 4 + c] = static_cast<uint8_t>((rng() & 255) * a / 255);
        t.px[i * 4 + 3] = a;
    }
}

enum class Mix { Normal, Mixed };

Document make_document(uint32_t w, uint32_t h, int layers, Mix mix) {
    std::mt19937 rng(42);
    Document doc = document_new(w, h);
    doc.layers.clear();
    const BlendMode modes[] = {BlendMode::Multiply, BlendMode::Overlay, BlendMode::SoftLight,
                               BlendMode::ColorDodge};
    for (int i = 0; i < layers; ++i) {
        Layer l = layer_new(doc.next_layer_id++, "Layer");
        l.opacity = i % 2 ? 0.8f : 1.0f;
        if (mix == Mix::Mixed) {
            l.blend = i == 0 ? BlendMode::Normal : modes[i % 4];
            l.clip = i % 3 == 2;
        }
        for (TileKey k : canvas_tile_keys(w, h)) fill_tile(layer_tile_mut(l, k.tx, k.ty), rng);
        doc.layers.push_back(std::move(l));
    }
    return doc;
}

void run_tiles(benchmark::State& state, const Document& doc, const Stroke* stroke) {
    for (auto _ : state) {
        auto tile = composite_tile(doc, 0, 0, stroke, 0, false);
        benchmark::DoNotOptimize(tile.data());
    }
    const double layers = static_cast<double>(doc.layers.size());
    state.counters["tiles/s"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixel_layers/s"] =
        benchmark::Counter(layers * TILE_PIXELS, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CompositeTileNormal(benchmark::State& state) {
    const Document doc = make_document(256, 256, static_cast<int>(state.range(0)), Mix::Normal);
    run_tiles(state, doc, nullptr);
}
BENCHMARK(BM_CompositeTileNormal)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Multiply, Overlay, SoftLight and ColorDodge over a Normal bottom layer; every third layer
// clipped.
void BM_CompositeTileMixed(benchmark::State& state) {
    const Document doc = make_document(256, 256, static_cast<int>(state.range(0)), Mix::Mixed);
    run_tiles(state, doc, nullptr);
}
BENCHMARK(BM_CompositeTileMixed)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Normal layers with a live stroke covering the whole tile on the middle layer.
void BM_CompositeTileStroke(benchmark::State& state) {
    Document doc = make_document(256, 256, static_cast<int>(state.range(0)), Mix::Normal);
    doc.active = doc.layers.size() / 2;
    Stroke stroke = stroke_new(Brush{}, Rgb{200, 30, 30}, false, false, 256, 256);
    std::mt19937 rng(9);
    CoverageTile& cov = tile_mut(stroke.coverage, TileKey{0, 0});
    for (auto& v : cov.v) v = static_cast<uint16_t>(rng());
    run_tiles(state, doc, &stroke);
}
BENCHMARK(BM_CompositeTileStroke)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A 4096 x 4096 drawing of 10 full Normal layers flattened on 1 and 2 threads.
void BM_FlattenDocument(benchmark::State& state) {
    static const Document doc = make_document(4096, 4096, 10, Mix::Normal);
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RgbaImage img = with_thread_count(threads, [&] { return flatten_document(doc, 0); });
        benchmark::DoNotOptimize(img.pixels.data());
    }
    state.counters["pixel_layers/s"] =
        benchmark::Counter(10.0 * 4096 * 4096, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlattenDocument)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ivelorn
