// Export of the large drawing (bench_drawing.h) to JPEG and PSD, and a flip-book to GIF.
// PSD is compared with BM_SaveDocument of native_bench.cpp: bytes processed are the layers' raw
// pixels in both.
#include <benchmark/benchmark.h>

#include "bench_drawing.h"
#include "files/export.h"

namespace ivelorn {
namespace {

using namespace bench;

void export_to(benchmark::State& state, const Document& doc, const char* name) {
    const auto path = bench_path(name);
    for (auto _ : state) {
        const Status s = export_file(doc, path);
        if (!s) state.SkipWithError(s.error().message.c_str());
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_ExportJpeg(benchmark::State& state) {
    export_to(state, big_drawing(), "export.jpg");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uint64_t{SIDE} * SIDE * 4));
}
BENCHMARK(BM_ExportJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPsd(benchmark::State& state) {
    export_to(state, big_drawing(), "export.psd");
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * uint64_t{SIDE} * SIDE * 4 * LAYERS));
}
BENCHMARK(BM_ExportPsd)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twelve frames of 1024 x 1024, each with thousands of colours (so every frame is quantised).
const Document& flip_book() {
    static const Document doc = [] {
        constexpr uint32_t side = 1024;
        Document d = document_new(side, side);
        d.anim = Anim{};
        for (int k = 0; k < 12; ++k) {
            if (k > 0) d.layers.push_back(layer_new(d.next_layer_id++, "Frame"));
            set_layer_from_image(d, static_cast<size_t>(k), painted_layer(side, side, k), 0, 0);
        }
        return d;
    }();
    return doc;
}

void BM_ExportGif(benchmark::State& state) {
    export_to(state, flip_book(), "export.gif");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 12));
}
BENCHMARK(BM_ExportGif)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ivelorn
