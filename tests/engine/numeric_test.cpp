/*
 * Pins exact results of converting floats to integers and of 8-bit alpha arithmetic. Out-of-range
 * input must land on the nearest limit of the target type and NaN on 0. Going to and from
 * premultiplied form must give 0 at alpha 0 and stay within a byte.
 */
#include "engine/numeric.h"

#include <gtest/gtest.h>

#include <limits>

namespace ivelorn {
namespace {

TEST(SatCast, NanAndLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(sat_cast<int32_t>(nan), 0);
    EXPECT_EQ(sat_cast<int32_t>(inf), INT32_MAX);
    EXPECT_EQ(sat_cast<int32_t>(-inf), INT32_MIN);
    EXPECT_EQ(sat_cast<int32_t>(3e9f), INT32_MAX);
    // Fractions are cut towards zero, not rounded: -2.7 gives -2, and -0.5 below gives 0 even for
    // an unsigned target.
    EXPECT_EQ(sat_cast<int32_t>(-2.7f), -2);
    EXPECT_EQ(sat_cast<uint8_t>(300.0f), 255);
    EXPECT_EQ(sat_cast<uint8_t>(-1.0f), 0);
    EXPECT_EQ(sat_cast<uint32_t>(-0.5f), 0u);
    EXPECT_EQ(sat_cast<int64_t>(1e30f), INT64_MAX);
    EXPECT_EQ(sat_cast<int64_t>(-1e30f), INT64_MIN);
    EXPECT_EQ(sat_cast<uint64_t>(1e30), UINT64_MAX);
    EXPECT_EQ(sat_cast<int64_t>(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(sat_cast<uint16_t>(65535.9f), 65535);
}

TEST(Premultiply, RoundTripRules) {
    // The argument is the finished product of two bytes, not the two factors.
    EXPECT_EQ(mul_div_255(255 * 255), 255u);
    EXPECT_EQ(mul_div_255(128 * 255), 128u);
    EXPECT_EQ(premultiply(255, 128), 128);
    EXPECT_EQ(premultiply(200, 0), 0);
    EXPECT_EQ(unpremultiply(128, 128), 255);
    EXPECT_EQ(unpremultiply(10, 0), 0);
    EXPECT_EQ(unpremultiply(200, 100), 255);         // capped
    EXPECT_EQ(unpremultiply_capped(200, 100), 255);  // colour capped at alpha first
    EXPECT_EQ(unpremultiply_capped(50, 100), 128);   // (50*255 + 50) / 100
}

TEST(ByteWriteBack, ClampAndRound) {
    // Rounds to nearest: 0.5 * 255 = 127.5 becomes 128, where truncation would give 127.
    EXPECT_EQ(byte_from_unit(0.5f), 128);
    EXPECT_EQ(byte_from_unit(-1.0f), 0);
    EXPECT_EQ(byte_from_unit(2.0f), 255);
    EXPECT_EQ(byte_from_unit(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(byte_from_scaled(127.49f), 127);
    EXPECT_EQ(byte_from_scaled(300.0f), 255);
}

}  // namespace
}  // namespace ivelorn
