#include "app/workspace/side_sliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ivelorn {
namespace {

TEST(SideSliders, SizeScale) {
    EXPECT_FLOAT_EQ(size_to_t(1000.0f), 1.0f);
    EXPECT_FLOAT_EQ(size_to_t(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(size_to_t(0.25f), 0.0f);  // below 1 counts as 1
    EXPECT_FLOAT_EQ(size_to_t(5000.0f), 1.0f);
    EXPECT_NEAR(size_to_t(31.6227766f), 0.5f, 1e-6f);
    EXPECT_EQ(size_from_t(1.0f), 1000.0f);
    EXPECT_EQ(size_from_t(0.0f), 1.0f);
    EXPECT_EQ(size_from_t(0.5f), 32.0f);
    // Every whole size survives the way there and back.
    for (float size = 1.0f; size <= 1000.0f; size += 1.0f) {
        ASSERT_EQ(size_from_t(size_to_t(size)), size);
    }
}

TEST(SideSliders, PointerAndOpacity) {
    // A 150-point slider from y 250: the track runs from 258 (top) to 392 (bottom).
    EXPECT_FLOAT_EQ(t_at_pointer(392.0f, 250.0f, 400.0f), 0.0f);
    EXPECT_FLOAT_EQ(t_at_pointer(258.0f, 250.0f, 400.0f), 1.0f);
    EXPECT_FLOAT_EQ(t_at_pointer(325.0f, 250.0f, 400.0f), 0.5f);
    EXPECT_FLOAT_EQ(t_at_pointer(100.0f, 250.0f, 400.0f), 1.0f);  // dragged past the top
    EXPECT_FLOAT_EQ(t_at_pointer(700.0f, 250.0f, 400.0f), 0.0f);
    EXPECT_FLOAT_EQ(opacity_from_t(0.0f), 0.01f);  // never below 1 %
    EXPECT_FLOAT_EQ(opacity_from_t(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(opacity_from_t(1.0f), 1.0f);
    // The bubble reads what the slider writes: 1 % at the bottom.
    EXPECT_EQ(bubble_text(SliderKind::Opacity, 0.0f), "1%");
    EXPECT_EQ(bubble_text(SliderKind::Opacity, 0.505f), "51%");
    EXPECT_EQ(bubble_text(SliderKind::Size, 1.0f), "1000 px");
    EXPECT_EQ(bubble_text(SliderKind::Size, 0.0f), "1 px");
}

TEST(SideSliders, BrushCircle) {
    EXPECT_FLOAT_EQ(brush_circle_radius(1.0f, 1.0f), 220.0f);  // 500 clamped
    EXPECT_FLOAT_EQ(brush_circle_radius(0.1f, size_to_t(40.0f)), 2.0f);
    EXPECT_FLOAT_EQ(brush_circle_radius(0.02f, 0.0f), 1.0f);  // never below 1
    EXPECT_FLOAT_EQ(brush_circle_radius(2.0f, size_to_t(100.0f)), 100.0f);
}

}  // namespace
}  // namespace ivelorn
