// Decoding pictures as they are opened: a 24-megapixel photo (6000 x 4000 JPEG, 4:2:0, quality
// 90) and a 4096 x 4096 RGBA PNG, each on one thread. Bytes/s counts decoded RGBA8 pixels.
#include <benchmark/benchmark.h>

#include "files/picture_fixtures.h"
#include "files/picture_import.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

// Smooth ramps with some detail, so the codecs have realistic work to do.
RgbaImage photo_like(uint32_t w, uint32_t h) {
    RgbaImage img = RgbaImage::blank(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>((x ^ y) & 0x3F) + 96;
            p[3] = 255;
        }
    return img;
}

void decode_loop(benchmark::State& state, const std::vector<uint8_t>& file, uint64_t pixels) {
    for (auto _ : state) {
        auto r = load_image_bytes(file);
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels * 4));
}

void BM_Jpeg24Megapixels(benchmark::State& state) {
    static const std::vector<uint8_t> file = test::encode_jpeg(photo_like(6000, 4000), {}, 90);
    decode_loop(state, file, 6000ull * 4000);
}
BENCHMARK(BM_Jpeg24Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Png4096(benchmark::State& state) {
    static const std::vector<uint8_t> file = *encode_png(photo_like(4096, 4096));
    decode_loop(state, file, 4096ull * 4096);
}
BENCHMARK(BM_Png4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ivelorn
