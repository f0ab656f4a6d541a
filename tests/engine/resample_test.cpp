#include "engine/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/instruction_set.h"
#include "engine/numeric.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

RgbaImage solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    RgbaImage img = RgbaImage::blank(w, h);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r, img.pixels[i + 1] = g, img.pixels[i + 2] = b, img.pixels[i + 3] = a;
    }
    return img;
}

// The plain statement of the resampler, one output pixel at a time: the taps of the kernel,
// widened by the shrink factor, folded onto the edge pixels and normalised in doubles; then every
// channel of a column sum 0 + w0 * c0 + w1 * c1 + ... over the rows in ascending order in f32, and
// every output channel the same over the column sums, rounded once.
struct PlainTaps {
    std::vector<int64_t> first;
    std::vector<std::vector<float>> w;
};

PlainTaps plain_taps(uint32_t in, uint32_t out, ResampleFilter f) {
    auto kernel = [f](double x) {
        x = std::fabs(x);
        if (f == ResampleFilter::Triangle) return x < 1.0 ? 1.0 - x : 0.0;
        if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
        if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
        return 0.0;
    };
    PlainTaps t;
    const double ratio = double(in) / out, widen = std::max(ratio, 1.0);
    const double support = (f == ResampleFilter::Triangle ? 1.0 : 2.0) * widen;
    for (uint32_t o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * ratio;
        const auto lo = int64_t(std::floor(centre - support - 0.5));
        const auto hi = int64_t(std::ceil(centre + support - 0.5));
        const int64_t a = std::clamp<int64_t>(lo, 0, in - 1),
                      b = std::clamp<int64_t>(hi, 0, in - 1);
        std::vector<double> acc(size_t(b - a + 1), 0.0);
        double total = 0.0;
        for (int64_t i = lo; i <= hi; ++i) {
            const double wi = kernel((i + 0.5 - centre) / widen);
            acc[size_t(std::clamp<int64_t>(i, 0, in - 1) - a)] += wi;
            total += wi;
        }
        std::vector<float> w;
        for (double v : acc) w.push_back(float(v / total));
        t.first.push_back(a);
        t.w.push_back(w);
    }
    return t;
}

RgbaImage plain_resample(const RgbaImage& src, uint32_t width, uint32_t height, ResampleFilter f) {
    const PlainTaps h = plain_taps(src.width, width, f), v = plain_taps(src.height, height, f);
    RgbaImage out = RgbaImage::blank(width, height);
    std::vector<float> col(size_t{src.width} * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (size_t i = 0; i < col.size(); ++i) {
            float sum = 0.0f;
            for (size_t k = 0; k < v.w[y].size(); ++k) {
                sum +=
                    v.w[y][k] * float(src.pixels[size_t(v.first[y] + int64_t(k)) * col.size() + i]);
            }
            col[i] = sum;
        }
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (size_t k = 0; k < h.w[x].size(); ++k) {
                    sum += h.w[x][k] * col[size_t(h.first[x] + int64_t(k)) * 4 + size_t(c)];
                }
                out.pixel(x, y)[c] = byte_from_scaled(sum);
            }
        }
    }
    return out;
}

RgbaImage random_picture(uint32_t w, uint32_t h, uint32_t seed) {
    RgbaImage img = RgbaImage::blank(w, h);
    std::mt19937 rng(seed);
    for (uint8_t& b : img.pixels) b = static_cast<uint8_t>(rng());
    return img;
}

// Every instruction set the processor runs gives the plain sums to the byte: shrinking and
// enlarging each side, widths that leave every vector width a tail, one-pixel sides, and shrinks
// far enough for the kernels to take more taps than a vector holds pixels.
TEST(Resample, EveryInstructionSetGivesThePlainSums) {
    struct Case {
        uint32_t sw, sh, w, h;
    };
    const Case cases[] = {{61, 47, 40, 31}, {61, 47, 97, 13},     {30, 20, 45, 60},
                          {1, 1, 3, 2},     {17, 9, 1, 1},        {5, 300, 7, 11},
                          {300, 4, 9, 4},   {256, 256, 171, 171}, {100, 100, 100, 100}};
    for (const Case& c : cases) {
        const RgbaImage src = random_picture(c.sw, c.sh, c.sw * 131 + c.w);
        for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::CatmullRom}) {
            const RgbaImage want = plain_resample(src, c.w, c.h, f);
            for (InstructionSet set :
                 {InstructionSet::Portable, InstructionSet::Avx2, InstructionSet::Avx512}) {
                if (set > instruction_set_available()) continue;
                instruction_set_cap(set);
                const RgbaImage got = resample_rgba(src, c.w, c.h, f);
                EXPECT_EQ(got.pixels, want.pixels)
                    << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h << " filter " << int(f)
                    << " set " << int(set);
            }
            instruction_set_cap(InstructionSet::Avx512);
        }
    }
}

TEST(Resample, FlatPicturesStayFlat) {
    const RgbaImage src = solid(37, 23, 90, 60, 30, 200);
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::CatmullRom}) {
        for (auto [w, h] : {std::pair{80u, 50u}, std::pair{9u, 5u}, std::pair{1u, 1u}}) {
            const RgbaImage out = resample_rgba(src, w, h, f);
            ASSERT_EQ(out.width, w);
            ASSERT_EQ(out.height, h);
            EXPECT_EQ(out.pixels, solid(w, h, 90, 60, 30, 200).pixels) << w << "x" << h;
        }
    }
}

// One lit column in every four. Shrinking 4:1 with a kernel widened by the shrink factor averages
// the lit column in (about 255 / 4); an unwidened triangle sampling between two dark columns
// would give 0.
TEST(Resample, ShrinkingWidensTheKernel) {
    RgbaImage src = solid(64, 1, 0, 0, 0, 255);
    for (uint32_t x = 3; x < 64; x += 4) src.pixel(x, 0)[0] = 255;
    const RgbaImage out = resample_rgba(src, 16, 1, ResampleFilter::Triangle);
    for (uint32_t x = 1; x < 15; ++x) {
        EXPECT_NEAR(out.pixel(x, 0)[0], 64, 2) << x;
        EXPECT_EQ(out.pixel(x, 0)[3], 255);
    }
}

// Enlarging a hard step: Catmull-Rom overshoots beside the edge, the triangle never does.
TEST(Resample, CatmullRomRingsWhereTheTriangleDoesNot) {
    RgbaImage src = solid(8, 1, 40, 40, 40, 255);
    for (uint32_t x = 4; x < 8; ++x) std::fill_n(src.pixel(x, 0), 3, uint8_t{200});
    const RgbaImage cr = resample_rgba(src, 32, 1, ResampleFilter::CatmullRom);
    const RgbaImage tri = resample_rgba(src, 32, 1, ResampleFilter::Triangle);
    uint8_t cr_max = 0, cr_min = 255, tri_max = 0, tri_min = 255;
    for (uint32_t x = 0; x < 32; ++x) {
        cr_max = std::max(cr_max, cr.pixel(x, 0)[0]);
        cr_min = std::min(cr_min, cr.pixel(x, 0)[0]);
        tri_max = std::max(tri_max, tri.pixel(x, 0)[0]);
        tri_min = std::min(tri_min, tri.pixel(x, 0)[0]);
    }
    EXPECT_GT(cr_max, 200);
    EXPECT_LT(cr_min, 40);
    EXPECT_EQ(tri_max, 200);
    EXPECT_EQ(tri_min, 40);
}

// A tall picture squeezed to one row: every input row is averaged in (alternating black and white
// rows give mid grey), with working memory of a row rather than of the kernel's 8192 rows.
TEST(Resample, ExtremeShrinkAveragesEverything) {
    RgbaImage src = solid(16, 4096, 0, 0, 0, 255);
    for (uint32_t y = 0; y < 4096; y += 2) std::fill_n(src.pixel(0, y), 16 * 4, uint8_t{255});
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::CatmullRom}) {
        const RgbaImage out = resample_rgba(src, 16, 1, f);
        for (uint32_t x = 0; x < 16; ++x) {
            EXPECT_NEAR(out.pixel(x, 0)[0], 128, 1) << x;
            EXPECT_EQ(out.pixel(x, 0)[3], 255);
        }
    }
}

TEST(Resample, ParallelEqualsSerial) {
    const RgbaImage src = random_picture(300, 200, 4);
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::CatmullRom}) {
        const RgbaImage one = with_thread_count(1, [&] { return resample_rgba(src, 517, 133, f); });
        const RgbaImage many =
            with_thread_count(8, [&] { return resample_rgba(src, 517, 133, f); });
        EXPECT_EQ(one.pixels, many.pixels);
    }
}

}  // namespace
}  // namespace ivelorn
