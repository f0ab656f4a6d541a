// Reading a PSD file from memory: one 2048 x 2048 RGBA layer with smooth ramps, its channels
// stored in each compression (raw, PackBits, ZIP, ZIP with prediction).
#include <benchmark/benchmark.h>

#include "files/psd_builder.h"
#include "files/psd_read.h"

namespace ivelorn {
namespace {

constexpr uint32_t SIDE = 2048;

// Builds the whole PSD in memory. The pixels are the same for every compression, so the runs
// differ only in how the channels are stored.
test::Bytes layered_file(int compression) {
    test::TestLayer l;
    l.right = l.bottom = SIDE;
    for (int16_t id : {0, 1, 2, -1}) {
        test::Bytes s(size_t{SIDE} * SIDE);
        for (uint32_t y = 0; y < SIDE; ++y) {
            for (uint32_t x = 0; x < SIDE; ++x) {
                // Channel -1 is the transparency: opaque left half, clear right half. The colour
                // ramps wrap at 256: at x = y = 2047, channel 0 gives 4094 / 16 = 255, while
                // channel 1 gives 6141 / 16 = 383, stored as 127.
                s[size_t{y} * SIDE + x] =
                    uint8_t(id == -1 ? (x < SIDE / 2 ? 255 : 0) : (x * (id + 1) + y) / 16);
            }
        }
        // PackBits and prediction work row by row, so those two also need the row length.
        const test::Bytes data = compression == 0   ? test::raw_channel(s)
                                 : compression == 1 ? test::packbits_channel(s, SIDE)
                                 : compression == 2 ? test::zip_channel(s)
                                                    : test::zip_predicted_channel(s, SIDE, 1);
        l.channels.push_back({id, data});
    }
    test::TestPsd p;
    p.width = p.height = SIDE;
    p.layer_info = test::layer_info({l});
    return test::build_psd(p);
}

void BM_ReadPsdLayer(benchmark::State& state) {
    const test::Bytes file = layered_file(int(state.range(0)));
    for (auto _ : state) {
        auto doc = read_psd(file);
        if (!doc) state.SkipWithError(doc.error().message.c_str());
        benchmark::DoNotOptimize(doc);
    }
    // Counts 2048 x 2048 x 4 = 16,777,216 decoded bytes an iteration whatever the file's size,
    // which keeps the four rates comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}
BENCHMARK(BM_ReadPsdLayer)->ArgName("compression")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
