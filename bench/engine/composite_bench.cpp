// Compositing speed: one tile of the canvas (the per-frame hot path) and the flattened picture,
// and both beside pixman's 8-bit integer OVER of the same layers and a memcpy of the same bytes,
// timed in the same iterations so that the ratios come from one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#if IVELORN_BENCH_PIXMAN
#include <pixman.h>
#endif

#include "engine/composite.h"
#include "engine/instruction_set.h"
#include "engine/parallel.h"
#include "engine/stroke.h"
#include "side_by_side.h"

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

// Which kernel set the processor runs, printed beside the figures.
const char* kernels_label() {
    switch (instruction_set_in_use()) {
        case InstructionSet::Avx512:
            return "avx512";
        case InstructionSet::Avx2:
            return "avx2";
        case InstructionSet::Portable:
            break;
    }
    return "portable";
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
    state.SetLabel(kernels_label());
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

#if IVELORN_BENCH_PIXMAN
using bench::Clock;
using bench::fresh_heap;
using bench::seconds_since;

// pixman's view of premultiplied RGBA8 bytes (R, G, B, A in memory order).
pixman_image_t* pixman_view(uint8_t* px, int w, int h, size_t stride) {
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, reinterpret_cast<uint32_t*>(px),
                                    static_cast<int>(stride));
}

// The document's layers at tile `key` into `out`, with pixman, a band of `band` rows at a time:
// in each band the bottom layer is copied and every other one put OVER it in 8-bit integers
// (without the layer's opacity, which only makes pixman's work lighter). A band of 256 rows is
// the tile-major order (each layer over the whole tile in turn); smaller bands keep the
// destination rows in the cache while every layer is applied to them.
void pixman_tile(const Document& doc, TileKey key, uint8_t* out, size_t stride, int band = 256) {
    pixman_image_t* dst = pixman_view(out, 256, 256, stride);
    pixman_image_t* layers[64];
    int count = 0;
    for (const Layer& l : doc.layers) {
        const Tile* t = tile_get(l.tiles, key);
        if (t && count < 64) {
            layers[count++] = pixman_view(const_cast<uint8_t*>(t->px.data()), 256, 256, 1024);
        }
    }
    for (int y0 = 0; y0 < 256; y0 += band) {
        for (int i = 0; i < count; ++i) {
            pixman_image_composite32(i == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, layers[i], nullptr,
                                     dst, 0, y0, 0, 0, 0, y0, 256, band);
        }
    }
    for (int i = 0; i < count; ++i) pixman_image_unref(layers[i]);
    pixman_image_unref(dst);
}

// The layers' bytes copied row by row into the tile's place, as the composite reads them.
void memcpy_tile(const Document& doc, TileKey key, uint8_t* out, size_t stride) {
    for (const Layer& l : doc.layers) {
        const Tile* t = tile_get(l.tiles, key);
        if (!t) continue;
        for (int y = 0; y < 256; ++y) std::memcpy(out + y * stride, t->px.data() + y * 1024, 1024);
    }
}

// One tile of N Normal layers on one thread: ours (exact f32) against pixman (8-bit), the output
// reused by both. `ours_vs_pixman` above 1 means ours is faster.
void BM_CompositeTileVsPixman(benchmark::State& state) {
    const Document doc = make_document(256, 256, static_cast<int>(state.range(0)), Mix::Normal);
    std::vector<uint8_t> out(256 * 256 * 4);
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        auto t = Clock::now();
        PixelBytes tile = composite_tile(doc, 0, 0, nullptr, 0, false);
        benchmark::DoNotOptimize(tile.data());
        ours += seconds_since(t);
        t = Clock::now();
        pixman_tile(doc, {0, 0}, out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        theirs += seconds_since(t);
    }
    const double pixel_layers =
        double(state.iterations()) * double(doc.layers.size()) * TILE_PIXELS;
    state.counters["ours_Gpx/s"] = pixel_layers / ours / 1e9;
    state.counters["pixman_Gpx/s"] = pixel_layers / theirs / 1e9;
    state.counters["ours_vs_pixman"] = theirs / ours;
    state.SetLabel(kernels_label());
}
BENCHMARK(BM_CompositeTileVsPixman)->Arg(10)->Arg(32)->Unit(benchmark::kMicrosecond);

// The 4096 x 4096 drawing of 10 layers flattened on N threads (a fresh picture each time, as
// flatten_document gives), beside pixman's OVER of the same layers into a reused picture, each
// tile a task on the same pool (oneTBB), in its arrangements: tile-major (each layer over the whole
// tile in turn) and band-major (every layer over a band of 64, 16, 4 or 1 rows before the next
// band), and a memcpy of the same layer bytes. `vs_best` above 1 means the flatten is faster than
// pixman's fastest arrangement of the run; `memcpy_share` is the part of the memcpy's speed the
// flatten reaches.
void BM_FlattenVsPixman(benchmark::State& state) {
    static const Document doc = make_document(4096, 4096, 10, Mix::Normal);
    const int threads = static_cast<int>(state.range(0));
    const std::vector<TileKey> keys = canvas_tile_keys(doc.width, doc.height);
    std::vector<uint8_t> picture(size_t{4096} * 4096 * 4);
    const size_t stride = 4096 * 4;
    auto each_tile = [&](auto f) {
        with_thread_count(threads, [&] {
            parallel_for_each_index(keys.size(), [&](size_t i) {
                const TileKey k = keys[i];
                f(k, picture.data() + size_t(k.ty) * 256 * stride + size_t(k.tx) * 256 * 4);
            });
        });
    };
    constexpr int BANDS[] = {256, 64, 16, 4, 1};  // 256: tile-major
    constexpr size_t ARRANGEMENTS = std::size(BANDS);
    double ours = 0.0, copy = 0.0, theirs[ARRANGEMENTS] = {};
    for (auto _ : state) {
        fresh_heap();
        auto t = Clock::now();
        RgbaImage img = with_thread_count(threads, [&] { return flatten_document(doc, 0); });
        benchmark::DoNotOptimize(img.pixels.data());
        ours += seconds_since(t);
        img = RgbaImage{};
        for (size_t b = 0; b < ARRANGEMENTS; ++b) {
            fresh_heap();
            t = Clock::now();
            each_tile([&](TileKey k, uint8_t* o) { pixman_tile(doc, k, o, stride, BANDS[b]); });
            theirs[b] += seconds_since(t);
        }
        fresh_heap();
        t = Clock::now();
        each_tile([&](TileKey k, uint8_t* o) { memcpy_tile(doc, k, o, stride); });
        copy += seconds_since(t);
        benchmark::DoNotOptimize(picture.data());
    }
    const double n = double(state.iterations());
    const double best = *std::min_element(theirs, theirs + ARRANGEMENTS);
    state.counters["flatten_ms"] = ours / n * 1e3;
    state.counters["pixman_tiles_ms"] = theirs[0] / n * 1e3;
    for (size_t b = 1; b < ARRANGEMENTS; ++b) {
        state.counters["pixman_bands" + std::to_string(BANDS[b]) + "_ms"] = theirs[b] / n * 1e3;
    }
    state.counters["memcpy_ms"] = copy / n * 1e3;
    state.counters["memcpy_share"] = copy / ours;
    state.counters["vs_best"] = best / ours;
    state.SetLabel(kernels_label());
}
BENCHMARK(BM_FlattenVsPixman)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tile of the same drawing as separate pictures on N threads (composite_tiles, what the
// canvas view and copy-merged ask for), beside pixman's tile-major arrangement into separate
// reused tile buffers on the same pool.
void BM_CompositeTilesVsPixman(benchmark::State& state) {
    static const Document doc = make_document(4096, 4096, 10, Mix::Normal);
    const int threads = static_cast<int>(state.range(0));
    const std::vector<TileKey> keys = canvas_tile_keys(doc.width, doc.height);
    std::vector<std::vector<uint8_t>> outs(keys.size(), std::vector<uint8_t>(256 * 256 * 4));
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        fresh_heap();
        auto t = Clock::now();
        auto tiles = with_thread_count(
            threads, [&] { return composite_tiles(doc, keys, nullptr, 0, false); });
        benchmark::DoNotOptimize(tiles.data());
        ours += seconds_since(t);
        tiles = {};
        fresh_heap();
        t = Clock::now();
        with_thread_count(threads, [&] {
            parallel_for_each_index(
                keys.size(), [&](size_t i) { pixman_tile(doc, keys[i], outs[i].data(), 1024); });
        });
        theirs += seconds_since(t);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["pixman_ms"] = theirs / n * 1e3;
    state.counters["vs_pixman"] = theirs / ours;
    state.SetLabel(kernels_label());
}
BENCHMARK(BM_CompositeTilesVsPixman)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace ivelorn
