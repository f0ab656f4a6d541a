// The paint bucket on a maze full of short turns, and the memory a fill of the largest canvas
// needs besides the layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "engine/fill.h"
#include "engine/fill_blend.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

constexpr uint32_t MAZE_SIDE = 4096;
constexpr int64_t MAZE_REGION = 12'582'900;  // every corridor pixel: one connected area

// 8-pixel cells: 2-pixel walls on the north and west of each cell around a 6 x 6 corridor, each
// cell opened to the north or the west by a hash (the first row only west, the first column only
// north): a perfect maze.
Document maze() {
    Document doc = document_new(MAZE_SIDE, MAZE_SIDE);
    Layer& layer = doc.layers[0];
    for (uint32_t y = 0; y < MAZE_SIDE; ++y) {
        for (uint32_t x = 0; x < MAZE_SIDE; ++x) {
            const uint32_t cx = x / 8, cy = y / 8, ix = x % 8, iy = y % 8;
            uint32_t h = cx * 0x9E3779B1u ^ (cy + 0x7F4A7C15u) * 0x85EBCA6Bu;
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 12;
            const bool north = cy > 0 && (cx == 0 || (h & 1));
            const bool west = cx > 0 && !north;
            bool wall = ix < 2 || iy < 2;
            if (north && iy < 2 && ix >= 2) wall = false;
            if (west && ix < 2 && iy >= 2) wall = false;
            if (!wall) continue;
            uint8_t* px = &layer_tile_mut(layer, int32_t(x >> 8), int32_t(y >> 8))
                               .px[tile_index(int32_t(x), int32_t(y)) * 4];
            px[3] = 255;
        }
    }
    return doc;
}

void BM_FillMaze(benchmark::State& state) {
    const Document doc = maze();
    const auto gap = uint32_t(state.range(0));
    const auto threads = int(state.range(1));
    int64_t filled = 0;
    for (auto _ : state) {
        const auto mask =
            with_thread_count(threads, [&] { return fill_mask(doc, 2052, 2052, 0, false, gap); });
        filled = std::count(mask.begin(), mask.end(), 1);
        benchmark::DoNotOptimize(mask.data());
    }
    if (gap == 0 && filled != MAZE_REGION) state.SkipWithError("the maze region is not one area");
    state.counters["region_px"] = double(filled);
    state.counters["Mpx/s"] = benchmark::Counter(double(filled) * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillMaze)
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({2, 1})
    ->Args({2, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Resident-set figures of this process from /proc, in bytes.
int64_t status_bytes(const std::string& key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
    }
    return 0;
}

// A 16384 x 16384 fill of gap 2 through a broken wall: the peak resident memory above what the
// drawing held before, less the layer tiles the fill painted, per canvas pixel.
void BM_FillPeakMemory(benchmark::State& state) {
    constexpr uint32_t SIDE = MAX_CANVAS_SIDE;
    for (auto _ : state) {
        state.PauseTiming();
        Document doc = document_new(SIDE, SIDE);
        for (uint32_t y = 0; y < SIDE; ++y) {
            if (y / 64 % 2 == 1) continue;  // a dashed wall down the middle
            layer_tile_mut(doc.layers[0], SIDE / 2 / 256, int32_t(y / 256))
                .px[tile_index(SIDE / 2, int32_t(y)) * 4 + 3] = 255;
        }
        const size_t tiles_before = doc.layers[0].tiles.size();
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count
        const int64_t before = status_bytes("VmRSS");
        state.ResumeTiming();
        const auto keys = fill_region(doc, 10, 10, packed_rgb({255, 0, 0}), 0, false, 2);
        state.PauseTiming();
        const int64_t peak = status_bytes("VmHWM");
        const double layer_bytes = double(doc.layers[0].tiles.size() - tiles_before) * sizeof(Tile);
        state.counters["tiles_painted"] = double(keys.size());
        state.counters["peak_MiB"] = double(peak - before) / 1048576.0;
        state.counters["bytes_per_px_beyond_layers"] =
            (double(peak - before) - layer_bytes) / (double(SIDE) * SIDE);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivelorn
