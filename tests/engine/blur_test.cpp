#include "engine/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "engine/instruction_set.h"
#include "engine/parallel.h"

namespace ivelorn {
namespace {

std::vector<uint8_t> random_rgba(uint32_t w, uint32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t{w} * h * 4);
    for (size_t i = 0; i < v.size(); i += 4) {
        const auto a = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
        for (int c = 0; c < 3; ++c) v[i + c] = static_cast<uint8_t>(a ? rng() % (a + 1u) : 0);
        v[i + 3] = a;
    }
    return v;
}

TEST(GaussianBoxRadius, Table) {
    const std::pair<float, int32_t> cases[] = {
        {1.0f, 1},
        {8.0f, 4},
        {10.0f, 5},
        {120.0f, 60},
        {0.5f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        // Capped: an absurd radius costs no more than the largest one allowed.
        {1e30f, gaussian_box_radius(MAX_GAUSSIAN_RADIUS)},
    };
    for (auto [radius, r] : cases) EXPECT_EQ(gaussian_box_radius(radius), r) << radius;
}

TEST(BoxBlur, RowMeansRepeatTheEdges) {
    // One row of one channel, and the same row as the second of two channels.
    std::vector<float> row = {0, 3, 6, 9, 12};
    box_blur_rows(row, 5, 1, 1, 1, 3.0f);
    EXPECT_EQ(row, (std::vector<float>{1, 3, 6, 9, 11}));
    std::vector<float> two = {7, 0, 7, 3, 7, 6, 7, 9, 7, 12};
    box_blur_rows(two, 5, 1, 2, 1, 3.0f);
    EXPECT_EQ(two, (std::vector<float>{7, 1, 7, 3, 7, 6, 7, 9, 7, 11}));
    // A radius wider than the row: the edge values weigh in many times.
    std::vector<float> wide = {0, 6};
    box_blur_rows(wide, 2, 1, 1, 2, 5.0f);
    EXPECT_EQ(wide, (std::vector<float>{12.0f / 5, 18.0f / 5}));
}

TEST(BoxBlur, VerticalPassIsTheRowPassOfTheTransposedPlane) {
    // Widths that leave a partial strip at the right, for one and for four channels, and radii
    // below and beyond the height.
    for (auto [k, r] : {std::pair{1u, 6}, std::pair{4u, 6}, std::pair{4u, 1}, std::pair{1u, 60}}) {
        const uint32_t w = 1031, h = 53;
        std::mt19937 rng(k + uint32_t(r));
        std::vector<float> plane(size_t{w} * h * k);
        for (float& v : plane) v = static_cast<float>(rng() % 256);
        std::vector<float> transposed(plane.size());
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < k; ++c)
                    transposed[(size_t{x} * h + y) * k + c] = plane[(size_t{y} * w + x) * k + c];
        const auto window = static_cast<float>(2 * r + 1);
        box_blur_vertical(plane, w, h, k, r, window);
        box_blur_rows(transposed, h, w, k, r, window);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (uint32_t c = 0; c < k; ++c)
                    ASSERT_EQ(plane[(size_t{y} * w + x) * k + c],
                              transposed[(size_t{x} * h + y) * k + c]);
    }
}

// The colour pass runs four channels at once and clamps only near the row's ends; each channel
// must still equal that channel blurred alone, whatever the radius.
TEST(BoxBlur, ColourRowsEqualEachChannelAlone) {
    const uint32_t w = 37, h = 7;
    for (const int32_t r : {5, 17, 18, 50}) {  // the row's middle stretch, down to none at all
        std::mt19937 rng(7 + uint32_t(r));
        std::vector<float> plane(size_t{w} * h * 4);
        for (float& v : plane) v = static_cast<float>(rng() % 256);
        std::vector<std::vector<float>> channels(4, std::vector<float>(size_t{w} * h));
        for (size_t i = 0; i < size_t{w} * h; ++i)
            for (size_t c = 0; c < 4; ++c) channels[c][i] = plane[i * 4 + c];
        const auto window = static_cast<float>(2 * r + 1);
        box_blur_rows(plane, w, h, 4, r, window);
        for (size_t c = 0; c < 4; ++c) {
            box_blur_rows(channels[c], w, h, 1, r, window);
            for (size_t i = 0; i < size_t{w} * h; ++i) {
                ASSERT_EQ(plane[i * 4 + c], channels[c][i]) << r << " " << i;
            }
        }
    }
}

// The blur is three box passes each way on floats, converted back with rounding; the passes
// that also convert bytes, and the sweep that streams rows through all six passes at once, give
// exactly that, on one thread and on many. Tall pictures stream on one thread; a picture about as
// short as the window does not.
TEST(GaussianBlur, IsThreeBoxPassesEachWay) {
    struct Case {
        uint32_t w, h;
        float radius;
    };
    const Case cases[] = {
        {300, 270, 10.0f},   // pooled, with a partial strip
        {5, 200, 8.0f},      // narrower than the window
        {1, 64, 3.0f},       // one column
        {17, 61, 8.0f},      // no width a vector divides
        {64, 1200, 120.0f},  // a wide window, streamed
        {40, 300, 120.0f},   // a wide window over few rows: passes over the whole plane
        {290, 1, 4.0f},      // one row
        {67, 1000, 8.0f},    // pooled and tall: streamed on one thread, not on many
        {57, 1300, 120.0f},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> src = random_rgba(c.w, c.h, 11);
        std::vector<float> plane(src.begin(), src.end());
        const int32_t r = gaussian_box_radius(c.radius);
        for (int pass = 0; pass < 3; ++pass) {
            box_blur_rows(plane, c.w, c.h, 4, r, float(2 * r + 1));
            box_blur_vertical(plane, c.w, c.h, 4, r, float(2 * r + 1));
        }
        for (int threads : {1, 8}) {
            std::vector<uint8_t> v = src;
            with_thread_count(threads, [&] { gaussian_blur(v, c.w, c.h, c.radius); });
            for (size_t i = 0; i < v.size(); ++i) {
                ASSERT_EQ(v[i], uint8_t(std::clamp(plane[i] + 0.5f, 0.0f, 255.0f)))
                    << c.w << "x" << c.h << " " << threads << " " << i;
            }
        }
    }
}

TEST(GaussianBlur, SmallRadiusAndUniformPictureChangeNothing) {
    std::vector<uint8_t> v = random_rgba(40, 30, 1);
    const std::vector<uint8_t> before = v;
    gaussian_blur(v, 40, 30, 0.4f);
    EXPECT_EQ(v, before);
    // The border pixels repeat, so a flat picture stays flat up to its edges.
    std::vector<uint8_t> flat(size_t{90} * 70 * 4);
    for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 40, flat[i + 3] = 200;
    const std::vector<uint8_t> flat_before = flat;
    gaussian_blur(flat, 90, 70, 30.0f);
    EXPECT_EQ(flat, flat_before);
}

TEST(GaussianBlur, SpreadsADotSymmetrically) {
    const uint32_t w = 41, h = 41;
    std::vector<uint8_t> v(size_t{w} * h * 4);
    v[(20 * w + 20) * 4 + 3] = 255;
    gaussian_blur(v, w, h, 4.0f);
    auto alpha = [&](uint32_t x, uint32_t y) { return v[(size_t{y} * w + x) * 4 + 3]; };
    EXPECT_LT(alpha(20, 20), 255);
    EXPECT_GT(alpha(20, 20), alpha(22, 20));
    EXPECT_EQ(alpha(18, 20), alpha(22, 20));
    EXPECT_EQ(alpha(20, 17), alpha(17, 20));
    EXPECT_EQ(alpha(0, 0), 0);
}

TEST(Blurs, OneAndEightThreadsGiveTheSameBytes) {
    const uint32_t w = 333, h = 251;
    const std::vector<uint8_t> src = random_rgba(w, h, 7);
    for (float radius : {1.0f, 8.0f, 120.0f}) {
        std::vector<uint8_t> a = src, b = src;
        with_thread_count(1, [&] { gaussian_blur(a, w, h, radius); });
        with_thread_count(8, [&] { gaussian_blur(b, w, h, radius); });
        EXPECT_EQ(a, b) << radius;
    }
    for (float angle : {0.0f, 33.0f, -120.0f}) {
        const auto a = with_thread_count(1, [&] { return motion_blur(src, w, h, 20.0f, angle); });
        const auto b = with_thread_count(8, [&] { return motion_blur(src, w, h, 20.0f, angle); });
        EXPECT_EQ(a, b) << angle;
    }
}

// The vector versions of the passes must give the portable bytes: sizes that leave tails after
// every vector width, pictures narrower or shorter than the window, and a single pixel.
TEST(Blurs, EveryInstructionSetGivesThePortableBytes) {
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {17, 5}, {3, 300}, {333, 251}, {70, 9}};
    const InstructionSet sets[] = {InstructionSet::Avx512, InstructionSet::Avx2};
    for (auto [w, h] : sizes) {
        const std::vector<uint8_t> src = random_rgba(w, h, w * 31 + h);
        for (float radius : {1.0f, 8.0f, 120.0f}) {
            std::vector<uint8_t> portable = src;
            instruction_set_cap(InstructionSet::Portable);
            gaussian_blur(portable, w, h, radius);
            for (InstructionSet set : sets) {
                std::vector<uint8_t> v = src;
                instruction_set_cap(set);
                gaussian_blur(v, w, h, radius);
                EXPECT_EQ(v, portable) << w << "x" << h << " " << radius << " " << int(set);
            }
        }
    }
    // One channel, as selections blur, with a width that is no multiple of any vector.
    const uint32_t w = 37, h = 23;
    std::mt19937 rng(3);
    std::vector<float> plane(size_t{w} * h);
    for (float& v : plane) v = static_cast<float>(rng() % 256);
    std::vector<float> portable = plane;
    instruction_set_cap(InstructionSet::Portable);
    box_blur_vertical(portable, w, h, 1, 3, 7.0f);
    for (InstructionSet set : sets) {
        std::vector<float> v = plane;
        instruction_set_cap(set);
        box_blur_vertical(v, w, h, 1, 3, 7.0f);
        EXPECT_EQ(v, portable) << int(set);
    }
    instruction_set_cap(InstructionSet::Avx512);
}

TEST(MotionBlur, Reach) {
    const std::pair<float, int32_t> cases[] = {
        {0.5f, 1},
        {1.0f, 1},
        {1.2f, 2},
        {20.0f, 20},
        {-5.0f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {1e30f, MAX_MOTION_REACH},
    };
    for (auto [d, e] : cases) EXPECT_EQ(motion_blur_reach(d), e) << d;
}

TEST(MotionBlur, AveragesFortyOneSamplesAlongTheAngle) {
    // Distance 20 takes 41 samples from -10 to +10 px. A pixel of value 41 in a row of zeros is
    // hit by each sample offset exactly once over the row, adding 1 to the pixel it lands on.
    const uint32_t w = 101;
    std::vector<uint8_t> row(size_t{w} * 4);
    for (int c = 0; c < 4; ++c) row[50 * 4 + c] = 41;
    const std::vector<uint8_t> out = motion_blur(row, w, 1, 20.0f, 0.0f);
    int sum = 0, first = -1, last = -1;
    for (uint32_t x = 0; x < w; ++x) {
        sum += out[x * 4];
        if (out[x * 4] != 0 && first < 0) first = static_cast<int>(x);
        if (out[x * 4] != 0) last = static_cast<int>(x);
    }
    EXPECT_EQ(sum, 41);
    EXPECT_EQ(first, 40);
    EXPECT_EQ(last, 60);
    // At 90 degrees the same row only samples itself (y is clamped), so nothing moves.
    EXPECT_EQ(motion_blur(row, w, 1, 20.0f, 90.0f), row);
}

}  // namespace
}  // namespace ivelorn
