// Filter and retouch speed: the Gaussian blur of a big opaque layer at a small and a large radius
// (the running sums make the two cost the same), the motion blur at two lengths (linear in the
// length), and smudge and liquify dabs along a 1000 px path.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/blur.h"
#include "engine/parallel.h"
#include "engine/retouch.h"
#include "engine/smudge.h"

namespace ivelorn {
namespace {

std::vector<uint8_t> opaque_noise(uint32_t w, uint32_t h) {
    std::mt19937 rng(5);
    std::vector<uint8_t> v(size_t{w} * h * 4);
    for (size_t i = 0; i < v.size(); i += 4) {
        const uint32_t r = rng();
        v[i] = uint8_t(r), v[i + 1] = uint8_t(r >> 8), v[i + 2] = uint8_t(r >> 16), v[i + 3] = 255;
    }
    return v;
}

// args: radius, threads
void BM_GaussianBlur4096(benchmark::State& state) {
    static const std::vector<uint8_t> src = opaque_noise(4096, 4096);
    const auto radius = static_cast<float>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    std::vector<uint8_t> buf;
    for (auto _ : state) {
        state.PauseTiming();
        buf = src;
        state.ResumeTiming();
        with_thread_count(threads, [&] { gaussian_blur(buf, 4096, 4096, radius); });
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_GaussianBlur4096)
    ->Args({8, 1})
    ->Args({120, 1})
    ->Args({8, 8})
    ->Args({120, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// args: distance, threads; on 1024 x 1024, since the cost is 2E + 1 samples a pixel.
void BM_MotionBlur1024(benchmark::State& state) {
    static const std::vector<uint8_t> src = opaque_noise(1024, 1024);
    const auto distance = static_cast<float>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        auto out =
            with_thread_count(threads, [&] { return motion_blur(src, 1024, 1024, distance, 30); });
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MotionBlur1024)
    ->Args({20, 1})
    ->Args({200, 1})
    ->Args({20, 8})
    ->Args({200, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A layer of vertical stripes over 1200 x 400, so every dab has colour to move.
Layer striped_layer() {
    Layer l = layer_new(1, "bench");
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 1200; ++x) {
            uint8_t* p = &layer_tile_mut(l, x >> 8, y >> 8).px[tile_index(x, y) * 4];
            const uint8_t v = (x / 6) % 2 ? 230 : 20;
            p[0] = v, p[1] = uint8_t(255 - v), p[2] = 90, p[3] = 255;
        }
    return l;
}

// A 36 px smudge dragged 1000 px, one pointer move every 4 px.
void BM_Smudge36Along1000(benchmark::State& state) {
    const Layer base = striped_layer();
    Brush b;
    b.size = 36;
    b.hardness = 0.3f;
    b.size_pressure = 0.3f;
    b.flow_pressure = 0.6f;
    const double dabs = 1000.0 / (36 * 0.08);
    for (auto _ : state) {
        state.PauseTiming();
        Layer l = base;
        state.ResumeTiming();
        SmudgeStroke s = smudge_stroke_new(b, 0.7f, 1200, 400);
        for (int x = 100; x <= 1100; x += 4) smudge_stroke_to(s, l, float(x), 200, 1);
        benchmark::DoNotOptimize(s.touched.size());
    }
    state.counters["dabs/s"] =
        benchmark::Counter(dabs, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Smudge36Along1000)->Unit(benchmark::kMillisecond);

// A 60 px Blur & liquify stroke dragged 1000 px, one pointer move every 4 px; arg: the mode.
void BM_Retouch60Along1000(benchmark::State& state) {
    const Layer base = striped_layer();
    const auto mode = static_cast<RetouchMode>(state.range(0));
    const double dabs =
        1000.0 / std::clamp(60 * (mode == RetouchMode::Push ? 0.06 : 0.15), 0.5, 8.0);
    for (auto _ : state) {
        state.PauseTiming();
        Layer l = base;
        state.ResumeTiming();
        RetouchStroke s = retouch_stroke_new(mode, 60, 0.6f, 1200, 400);
        for (int x = 100; x <= 1100; x += 4) retouch_stroke_to(s, l, float(x), 200, 1);
        benchmark::DoNotOptimize(s.touched.size());
    }
    state.counters["dabs/s"] =
        benchmark::Counter(dabs, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Retouch60Along1000)
    ->Arg(int(RetouchMode::Push))
    ->Arg(int(RetouchMode::Blur))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
