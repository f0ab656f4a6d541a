// Saving and reopening a large drawing (bench_drawing.h), and the PNG encoder alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bench_drawing.h"
#include "engine/parallel.h"
#include "files/native_document.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

using namespace bench;

// The PNG encoder on one painted 4096 x 4096 layer; bytes processed are the raw pixels.
void BM_EncodePng(benchmark::State& state) {
    const RgbaImage img = painted_layer(SIDE, SIDE, 3);
    size_t out_size = 0;
    for (auto _ : state) {
        auto png = encode_png(img);
        out_size = png->size();
        benchmark::DoNotOptimize(png);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img.pixels.size()));
    state.counters["png_bytes"] = static_cast<double>(out_size);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every layer picture of the drawing, on 1 or 2 threads.
void BM_EncodeLayersPng(benchmark::State& state) {
    const Document& doc = big_drawing();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto pics = with_thread_count(threads, [&] { return encode_layers_png(doc); });
        benchmark::DoNotOptimize(pics);
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * uint64_t{SIDE} * SIDE * 4 * LAYERS));
}
BENCHMARK(BM_EncodeLayersPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveDocument(benchmark::State& state) {
    const Document& doc = big_drawing();
    const int threads = static_cast<int>(state.range(0));
    const auto path = bench_path("save.ivelorn");
    for (auto _ : state) {
        Status s = with_thread_count(threads, [&] { return save_document(doc, path); });
        if (!s) state.SkipWithError(s.error().message.c_str());
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveDocument)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDocument(benchmark::State& state) {
    const auto path = bench_path("open.ivelorn");
    if (!save_document(big_drawing(), path)) {
        state.SkipWithError("save failed");
        return;
    }
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto doc = with_thread_count(threads, [&] { return open_native_document(path); });
        if (!doc) state.SkipWithError(doc.error().message.c_str());
        benchmark::DoNotOptimize(doc);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenDocument)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ivelorn
