// The paint bucket on a maze full of short turns, and the memory a fill of the largest canvas
// needs besides the layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#if IVELORN_BENCH_VIPS
#include <vips/vips.h>
#endif

#include "engine/fill.h"
#include "engine/fill_blend.h"
#include "engine/image.h"
#include "engine/parallel.h"
#include "side_by_side.h"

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

using bench::Clock;
using bench::fresh_heap;
using bench::seconds_since;

#if IVELORN_BENCH_VIPS
// The maze layer as one picture (walls opaque black, corridors transparent), which libvips floods
// in place.
RgbaImage maze_picture(const Document& doc) {
    RgbaImage img = RgbaImage::blank(doc.width, doc.height);
    for (const auto& [k, tile] : doc.layers[0].tiles) {
        for (uint32_t y = 0; y < 256; ++y) {
            std::memcpy(img.pixel(uint32_t(k.tx) * 256, uint32_t(k.ty) * 256 + y),
                        &tile->px[y * 256 * 4], 256 * 4);
        }
    }
    return img;
}
#endif

// The bucket on the maze, in one loop: fill_region painting the layer in place (its tiles its own,
// as libvips' picture is), fill_region as the bucket tool runs it (the tiles shared with the undo
// snapshot, so every painted tile is copied first), fill_mask alone (the area found, nothing
// painted) and libvips' draw_flood of the same area in a picture. draw_flood paints the pixels
// equal to the seed's, alternating two inks so that every iteration floods the same corridors.
// `vs_vips` above 1 means ours is faster.
void BM_FillRegion(benchmark::State& state) {
    const int threads = int(state.range(0));
    static const Document doc = maze();
#if IVELORN_BENCH_VIPS
    if (VIPS_INIT("ivelorn-bench") != 0) return state.SkipWithError("libvips did not start");
    vips_concurrency_set(threads);
    RgbaImage picture = maze_picture(doc);
    VipsImage* image =
        vips_image_new_from_memory(picture.pixels.data(), picture.pixels.size(), int(doc.width),
                                   int(doc.height), 4, VIPS_FORMAT_UCHAR);
    double inks[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    // Once outside the timing: the flood covers the corridors and nothing else.
    vips_draw_flood(image, inks[1], 4, 2052, 2052, "equal", TRUE, nullptr);
    int64_t flooded = 0;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) flooded += picture.pixels[i + 2] == 255;
    if (flooded != MAZE_REGION) {
        g_object_unref(image);
        return state.SkipWithError("libvips flooded another area");
    }
    size_t turn = 0;
#endif
    const uint32_t colour = packed_rgb({255, 0, 0});
    double region = 0.0, shared = 0.0, mask = 0.0, theirs = 0.0;
    size_t tiles = 0;
    auto fill = [&](Document& d) {
        return with_thread_count(threads,
                                 [&] { return fill_region(d, 2052, 2052, colour, 0, false, 0); });
    };
    for (auto _ : state) {
        Document own = document_clone(doc);
        for (auto& [k, tile] : own.layers[0].tiles) tile = Shared<Tile>::copy_of(*tile);
        fresh_heap();
        auto t = Clock::now();
        tiles = fill(own).size();
        region += seconds_since(t);
        own = Document{};
        Document copy = document_clone(doc);
        fresh_heap();
        t = Clock::now();
        fill(copy);
        shared += seconds_since(t);
        copy = Document{};
        fresh_heap();
        t = Clock::now();
        const auto m =
            with_thread_count(threads, [&] { return fill_mask(doc, 2052, 2052, 0, false, 0); });
        benchmark::DoNotOptimize(m.data());
        mask += seconds_since(t);
#if IVELORN_BENCH_VIPS
        fresh_heap();
        t = Clock::now();
        vips_draw_flood(image, inks[turn++ % 2], 4, 2052, 2052, "equal", TRUE, nullptr);
        theirs += seconds_since(t);
#endif
    }
#if IVELORN_BENCH_VIPS
    g_object_unref(image);
#endif
    const double n = double(state.iterations());
    state.counters["tiles"] = double(tiles);
    state.counters["region_ms"] = region / n * 1e3;
    state.counters["region_shared_ms"] = shared / n * 1e3;
    state.counters["mask_ms"] = mask / n * 1e3;
    if (theirs > 0.0) {
        state.counters["vips_ms"] = theirs / n * 1e3;
        state.counters["region_vs_vips"] = theirs / region;
        state.counters["region_shared_vs_vips"] = theirs / shared;
        state.counters["mask_vs_vips"] = theirs / mask;
    }
}
BENCHMARK(BM_FillRegion)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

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
