// Free transform of a full 4096 x 4096 layer rotated 30 degrees about its centre: at scale 1 (one
// bilinear sample a pixel) and at scale 0.2 (4 x 4 samples), on 1 and 8 threads. Mpx/s counts the
// destination pixels sampled (the mapped box clipped to the canvas).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/parallel.h"
#include "engine/transform.h"

namespace ivelorn {
namespace {

constexpr uint32_t SIDE = 4096;

const Layer& big_layer() {
    static const Layer layer = [] {
        Layer l = layer_new(1, "Layer");
        std::mt19937 rng(3);
        for (TileKey k : canvas_tile_keys(SIDE, SIDE)) {
            Tile& t = layer_tile_mut(l, k.tx, k.ty);
            for (size_t i = 0; i < TILE_PIXELS; ++i) {
                const uint32_t r = rng();
                const auto a = static_cast<uint8_t>((r & 3) ? 255 : r >> 24);
                for (int c = 0; c < 3; ++c) {
                    t.px[i * 4 + size_t(c)] =
                        static_cast<uint8_t>(((r >> (8 * c)) & 255) * a / 255);
                }
                t.px[i * 4 + 3] = a;
            }
        }
        return l;
    }();
    return layer;
}

TransformParams rotated(float scale) {
    return {.px = SIDE / 2.0f,
            .py = SIDE / 2.0f,
            .sx = scale,
            .sy = scale,
            .rotation = 30.0f * 0.017453292f};
}

// The destination box of a centred transform, as transform_layer clips it.
double destination_pixels(float scale) {
    const double half = SIDE / 2.0 * scale * (std::cos(0.5235988) + std::sin(0.5235988));
    const double side = std::min(2.0 * half, double(SIDE));
    return side * side;
}

void BM_TransformRotate30(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0)) / 10.0f;
    const int threads = static_cast<int>(state.range(1));
    const Layer& layer = big_layer();
    const TransformParams t = rotated(scale);
    for (auto _ : state) {
        TileMap<Tile> out =
            with_thread_count(threads, [&] { return transform_layer(layer, t, SIDE, SIDE); });
        benchmark::DoNotOptimize(out);
    }
    state.counters["m"] = transform_supersampling(t);
    state.counters["Mpx/s"] = benchmark::Counter(destination_pixels(scale) / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TransformRotate30)
    ->ArgsProduct({{10, 2}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
}  // namespace ivelorn
