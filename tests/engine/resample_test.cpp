#include "engine/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
    RgbaImage src = RgbaImage::blank(300, 200);
    std::mt19937 rng(4);
    for (uint8_t& b : src.pixels) b = static_cast<uint8_t>(rng());
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::CatmullRom}) {
        const RgbaImage one = with_thread_count(1, [&] { return resample_rgba(src, 517, 133, f); });
        const RgbaImage many =
            with_thread_count(8, [&] { return resample_rgba(src, 517, 133, f); });
        EXPECT_EQ(one.pixels, many.pixels);
    }
}

}  // namespace
}  // namespace ivelorn
