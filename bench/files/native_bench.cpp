// Saving and reopening a large drawing (bench_drawing.h), the PNG encoder alone, and opening a
// drawing whose layers share one picture.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bench_drawing.h"
#include "engine/parallel.h"
#include "files/native_document.h"
#include "files/png_encode.h"
#include "files/zip_writer.h"

namespace ivelorn {
namespace {

using namespace bench;

// The PNG encoder on one painted 4096 x 4096 layer; bytes processed are the raw pixels.
void BM_EncodePng(benchmark::State& state) {
    // Layer 3 is odd, so only the right half is painted. The encoder meets one blank half and one
    // half of ramps.
    const RgbaImage img = painted_layer(SIDE, SIDE, 3);
    size_t out_size = 0;
    for (auto _ : state) {
        auto png = encode_png(img);
        out_size = png->size();
        benchmark::DoNotOptimize(png);
    }
    // One iteration counts 4096 x 4096 x 4 = 67,108,864 bytes, blank half included; the size of
    // the PNG goes to its own counter.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * img.pixels.size()));
    state.counters["png_bytes"] = static_cast<double>(out_size);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every layer picture of the drawing, on 1 or 2 threads.
void BM_EncodeLayersPng(benchmark::State& state) {
    // The drawing is a static built on first use. Fetching it before the loop keeps the painting
    // of ten layers out of the timing.
    const Document& doc = big_drawing();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto pics = with_thread_count(threads, [&] { return encode_layers_png(doc); });
        benchmark::DoNotOptimize(pics);
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * uint64_t{SIDE} * SIDE * 4 * LAYERS));
}
// Wall time is what shows a gain from the second thread: the library's default CPU time covers the
// main thread alone.
BENCHMARK(BM_EncodeLayersPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration saves to the same path, so from the second one on the file already exists. Its
// size is read after the loop and must be read before the file is removed.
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

// The file is written once, before the loop and outside with_thread_count, so the thread argument
// applies to the opening alone.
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

// A drawing of 10,000 layers that all name one 256 x 256 picture on a 1024 x 1024 canvas: the
// picture is decoded once and its tiles shared.
void BM_OpenSharedLayers(benchmark::State& state) {
    // With one 256 x 256 picture of 262,144 raw bytes, a separate copy for each of the 10,000
    // layers would need about 2.6 GB of pixels.
    const auto path = bench_path("shared.ivelorn");
    std::string json = R"({"version": 1, "width": 1024, "height": 1024, "paper": null, )"
                       R"("active": 0, "layers": [)";
    // The separator goes before every entry but the first, as JSON allows no trailing comma. The
    // name in "file" must match the zip entry added below.
    for (int i = 0; i < 10000; ++i)
        json += std::string(i ? ", " : "") +
                R"({"name": "L", "opacity": 1.0, "visible": true, "blend": "Normal", )"
                R"("file": "layer-0.png"})";
    json += "]}";
    const auto png = encode_png(painted_layer(256, 256, 1));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ZipWriter zip(fd);
    // The order matters: && stops at the first failure, so png is dereferenced only when it holds
    // a picture, and the zip is written only with a valid descriptor. The repetitive JSON is
    // deflated; the PNG is already compressed, so it is stored as it is.
    const bool written =
        png && fd >= 0 &&
        zip.add_entry("canvas.json", {reinterpret_cast<const uint8_t*>(json.data()), json.size()},
                      ZipMethod::Deflated)
            .ok() &&
        zip.add_entry("layer-0.png", *png, ZipMethod::Stored).ok() && zip.finish().ok();
    // Closed here whether or not the entries were written, and before the loop opens the file by
    // its path.
    if (fd >= 0) ::close(fd);
    if (!written) {
        state.SkipWithError("cannot write the drawing");
        return;
    }
    for (auto _ : state) {
        auto doc = open_native_document(path);
        if (!doc) state.SkipWithError(doc.error().message.c_str());
        benchmark::DoNotOptimize(doc);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenSharedLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ivelorn
