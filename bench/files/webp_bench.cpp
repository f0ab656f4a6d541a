// Lossless WebP: the encoder's effort against file size and time, to choose the export's setting,
// and the export itself beside the PNG export of the same drawing.
//
// Pictures, 4096 x 4096 each:
//   0 drawing:  six layers of translucent random noise over two of every three tiles (one
//               Multiply, one at half opacity), flattened: a busy drawing, the worst case;
//   1 painting: the file benchmarks' drawing flattened (smooth ramps and soft discs);
//   2 photo:    smooth light with camera-like grain of a few levels.
// BM_WebpEffort encodes with one of the library's lossless presets (level 0..9: method and
// quality together) or the default configuration (level 10: method 4, quality 75), exact or not,
// on one thread or with the library's second thread; it prints the size in bytes and bits per
// pixel. Each setting is timed once, after an untimed run.
// BM_ExportPicture runs the whole export road (flatten, encode, write) to PNG and to WebP.
#include <benchmark/benchmark.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/busy_document.h"
#include "bench_drawing.h"
#include "engine/composite.h"
#include "files/export.h"

namespace ivelorn {
namespace {

RgbaImage photo_like(uint32_t w, uint32_t h) {
    RgbaImage img = RgbaImage::blank(w, h);
    uint32_t seed = 2463534242u;
    auto grain = [&] {  // about -6..6, heavier in the middle (sum of three uniforms)
        int sum = 0;
        for (int i = 0; i < 3; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            sum += int(seed % 5);
        }
        return sum - 6;
    };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const double fx = double(x) / w, fy = double(y) / h;
            const double light = 0.5 + 0.35 * std::sin(3.0 * fx + 1.7 * fy) * std::cos(2.3 * fy);
            const double hue = 6.28 * (fx * 0.7 + fy * 0.3);
            uint8_t* p = img.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                const double v = 255.0 * light * (0.75 + 0.25 * std::sin(hue + 2.1 * c));
                p[c] = static_cast<uint8_t>(std::clamp(int(v) + grain(), 0, 255));
            }
            p[3] = 255;
        }
    }
    return img;
}

// The app benchmarks' busy drawing with random noise in place of its repeating pattern.
Document noisy_drawing() {
    Document doc = bench::busy_document(4096, 4096, 6);
    uint32_t seed = 88172645u;
    for (Layer& layer : doc.layers) {
        std::vector<TileKey> keys;
        for (const auto& entry : layer.tiles) keys.push_back(entry.first);
        for (const TileKey key : keys) {
            Tile& t = layer_tile_mut(layer, key.tx, key.ty);
            for (size_t i = 0; i < TILE_PIXELS; ++i) {
                seed ^= seed << 13;
                seed ^= seed >> 17;
                seed ^= seed << 5;
                const uint8_t a = t.px[i * 4 + 3];  // premultiplied: no channel above alpha
                for (int c = 0; c < 3; ++c) t.px[i * 4 + c] = uint8_t((seed >> (8 * c)) % (a + 1u));
            }
        }
    }
    return doc;
}

const Document& picture_document(int64_t which) {
    if (which == 0) {
        static const Document drawing = noisy_drawing();
        return drawing;
    }
    if (which == 1) return bench::big_drawing();
    static const Document photo = [] {
        Document d = document_new(4096, 4096);
        set_layer_from_image(d, 0, photo_like(4096, 4096), 0, 0);
        return d;
    }();
    return photo;
}

const RgbaImage& picture(int64_t which) {
    static RgbaImage flat[3];
    RgbaImage& f = flat[which];
    if (f.pixels.empty()) {
        const Document& doc = picture_document(which);
        f = flatten_document(doc, frame_to_flatten(doc));
    }
    return f;
}

int count_bytes(const uint8_t*, size_t size, const WebPPicture* pic) {
    *static_cast<size_t*>(pic->custom_ptr) += size;
    return 1;
}

// range(0): picture; range(1): preset level 0..9, or 10 for the default configuration;
// range(2): thread_level; range(3): exact.
void BM_WebpEffort(benchmark::State& state) {
    const RgbaImage& img = picture(state.range(0));
    WebPConfig config;
    WebPConfigInit(&config);
    if (state.range(1) < 10) WebPConfigLosslessPreset(&config, int(state.range(1)));
    config.lossless = 1;
    config.thread_level = int(state.range(2));
    config.exact = int(state.range(3));
    size_t bytes = 0;
    auto encode = [&] {
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.use_argb = 1;
        pic.width = int(img.width);
        pic.height = int(img.height);
        WebPPictureImportRGBA(&pic, img.pixels.data(), int(img.width) * 4);
        bytes = 0;
        pic.writer = count_bytes;
        pic.custom_ptr = &bytes;
        const bool ok = WebPEncode(&config, &pic);
        WebPPictureFree(&pic);
        return ok;
    };
    // Once untimed: the heap grows to what the encoder needs, so that the settings measured
    // later do not look faster than the earlier ones for memory the earlier ones first touched.
    encode();
    for (auto _ : state) {
        if (!encode()) state.SkipWithError("encoder failed");
    }
    state.counters["method"] = config.method;
    state.counters["quality"] = config.quality;
    state.counters["file_bytes"] = double(bytes);
    state.counters["bpp"] = 8.0 * double(bytes) / (double(img.width) * img.height);
}
// The presets from the fastest, exact, on one thread; then the library's second thread and
// exact off where they could matter; then the slow end (the default configuration among it).
BENCHMARK(BM_WebpEffort)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4, 5}, {0}, {1}})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 5}, {1}, {1}})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0}, {0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WebpEffort)
    ->ArgsProduct({{0, 1, 2}, {6, 10}, {0, 1}, {1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// range(0): picture; range(1): 0 PNG, 1 WebP.
void BM_ExportPicture(benchmark::State& state) {
    const Document& doc = picture_document(state.range(0));
    const auto path = bench::bench_path(state.range(1) ? "export.webp" : "export.png");
    for (auto _ : state) {
        const Status s = export_file(doc, path);
        if (!s) state.SkipWithError(s.error().message.c_str());
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportPicture)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ivelorn
