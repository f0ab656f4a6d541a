// Downscaling 4096 x 4096 to 2731 x 2731 with the triangle filter: the resampler alone, the
// canvas resize that the canvas-size dialog runs (tiles in, tiles out), and libvips' resize with
// its linear kernel on the same premultiplied bytes, timed in the same iterations so that the
// ratios come from one run. `vs_vips` above 1 means ours is faster.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#if IVELORN_BENCH_VIPS
#include <vips/vips.h>
#endif

#include "engine/layer_ops.h"
#include "engine/parallel.h"
#include "engine/resample.h"
#include "side_by_side.h"

namespace ivelorn {
namespace {

constexpr uint32_t SIDE = 4096;
constexpr uint32_t SHRUNK = 2731;  // two thirds

using bench::Clock;
using bench::fresh_heap;
using bench::seconds_since;

// Premultiplied pixels, mostly opaque with soft and empty areas, as a painting has.
const RgbaImage& painting() {
    static const RgbaImage img = [] {
        RgbaImage p = RgbaImage::blank(SIDE, SIDE);
        std::mt19937 rng(7);
        for (size_t i = 0; i < p.pixels.size(); i += 4) {
            const uint32_t r = rng();
            uint8_t a = (r & 3) == 0 ? static_cast<uint8_t>(r >> 8) : 255;
            if ((r & 60) == 0) a = 0;
            for (int c = 0; c < 3; ++c)
                p.pixels[i + c] = static_cast<uint8_t>((rng() & 255) * a / 255);
            p.pixels[i + 3] = a;
        }
        return p;
    }();
    return img;
}

// One layer holding the painting.
const Document& painting_document() {
    static const Document doc = [] {
        Document d = document_new(SIDE, SIDE);
        const RgbaImage& p = painting();
        for (TileKey k : canvas_tile_keys(SIDE, SIDE)) {
            Tile& t = layer_tile_mut(d.layers[0], k.tx, k.ty);
            for (uint32_t y = 0; y < 256; ++y) {
                std::memcpy(&t.px[y * 256 * 4],
                            p.pixel(uint32_t(k.tx) * 256, uint32_t(k.ty) * 256 + y), 256 * 4);
            }
        }
        return d;
    }();
    return doc;
}

#if IVELORN_BENCH_VIPS
bool vips_ready() {
    static const bool ok = [] {
        if (VIPS_INIT("ivelorn-bench") != 0) return false;
        vips_cache_set_max(0);  // every iteration computes afresh
        return true;
    }();
    return ok;
}

VipsImage* vips_view(const RgbaImage& src) {
    return vips_image_new_from_memory(src.pixels.data(), src.pixels.size(), int(src.width),
                                      int(src.height), 4, VIPS_FORMAT_UCHAR);
}

// libvips' resize to the same size with its linear kernel (a reduce, no block shrink at this
// factor), written to a fresh buffer as ours is. False when it fails or picks another size.
bool vips_downscale(const RgbaImage& src) {
    VipsImage* in = vips_view(src);
    VipsImage* out = nullptr;
    bool ok =
        vips_resize(in, &out, double(SHRUNK) / SIDE, "kernel", VIPS_KERNEL_LINEAR, nullptr) == 0;
    ok =
        ok && vips_image_get_width(out) == int(SHRUNK) && vips_image_get_height(out) == int(SHRUNK);
    if (ok) {
        size_t bytes = 0;
        void* px = vips_image_write_to_memory(out, &bytes);
        benchmark::DoNotOptimize(px);
        ok = px != nullptr;
        g_free(px);
    }
    if (out) g_object_unref(out);
    g_object_unref(in);
    return ok;
}
#endif

// On N threads, in one loop: the resampler, resize_canvas of the same picture as one layer of
// tiles, and libvips. `resize_vs_resample` is what the whole canvas resize costs beside the bare
// resample.
void BM_Downscale(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const RgbaImage& src = painting();
    const Document& doc = painting_document();
#if IVELORN_BENCH_VIPS
    if (!vips_ready()) return state.SkipWithError("libvips did not start");
    vips_concurrency_set(threads);
    if (!vips_downscale(src)) return state.SkipWithError("libvips failed");
#endif
    double ours = 0.0, resize = 0.0, theirs = 0.0;
    for (auto _ : state) {
        fresh_heap();
        auto t = Clock::now();
        RgbaImage out = with_thread_count(
            threads, [&] { return resample_rgba(src, SHRUNK, SHRUNK, ResampleFilter::Triangle); });
        benchmark::DoNotOptimize(out.pixels.data());
        ours += seconds_since(t);
        out = RgbaImage{};
        Document copy = document_clone(doc);
        fresh_heap();
        t = Clock::now();
        with_thread_count(threads, [&] { resize_canvas(copy, SHRUNK, SHRUNK, true, 0, 0); });
        resize += seconds_since(t);
        copy = Document{};
#if IVELORN_BENCH_VIPS
        fresh_heap();
        t = Clock::now();
        vips_downscale(src);
        theirs += seconds_since(t);
#endif
    }
    const double n = double(state.iterations());
    state.counters["resample_ms"] = ours / n * 1e3;
    state.counters["resize_ms"] = resize / n * 1e3;
    state.counters["resize_vs_resample"] = resize / ours;
    if (theirs > 0.0) {
        state.counters["vips_ms"] = theirs / n * 1e3;
        state.counters["resample_vs_vips"] = theirs / ours;
        state.counters["resize_vs_vips"] = theirs / resize;
    }
}
BENCHMARK(BM_Downscale)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ivelorn
