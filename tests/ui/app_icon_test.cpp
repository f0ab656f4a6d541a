#include "ui/app_icon.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

TEST(RenderAppIcon, SmallAndLargeVariants) {
    struct Case {
        uint32_t size;
        bool large;
    } cases[] = {{16, false}, {32, false}, {33, true}, {100, true}, {256, true}};
    for (const Case& c : cases) {
        const RgbaImage img = render_app_icon(c.size);
        ASSERT_EQ(img.width, c.size);
        ASSERT_EQ(img.height, c.size);
        // Corners lie outside the tile.
        for (uint32_t x : {0u, c.size - 1}) {
            for (uint32_t y : {0u, c.size - 1}) {
                const uint8_t* p = img.pixel(x, y);
                EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << c.size;
            }
        }
        // Grid (8, 50): inside the small tile (x from 6), outside the large one (from 10).
        const uint32_t at = uint32_t(8.0 * c.size / 100);
        EXPECT_EQ(img.pixel(at, c.size / 2)[3] == 0, c.large) << c.size;
        EXPECT_EQ(render_app_icon(c.size).pixels, img.pixels);  // the same size, the same pixels
    }
}

TEST(RenderAppIcon, ColoursAndShadowAreStraight) {
    const RgbaImage img = render_app_icon(100);
    // The tile's top and bottom rows take the gradient's end colours (blended over a pixel).
    const uint8_t* top = img.pixel(50, 11);
    EXPECT_NEAR(top[0], 85, 3);
    EXPECT_NEAR(top[2], 255, 2);
    const uint8_t* bottom = img.pixel(30, 88);
    EXPECT_NEAR(bottom[0], 10, 3);
    EXPECT_NEAR(bottom[1], 91, 3);
    // The shadow: a band 2 units high under the tile, the shadow colour at 56/255 straight.
    const uint8_t* shadow = img.pixel(50, 90);
    EXPECT_EQ(shadow[3], 56);
    // (Straightening a premultiplied byte at alpha 56 is good to about 255 / 56.)
    EXPECT_NEAR(shadow[0], 10, 5);
    EXPECT_NEAR(shadow[1], 62, 5);
    EXPECT_NEAR(shadow[2], 143, 5);
    EXPECT_EQ(img.pixel(50, 92)[3], 0);

    const RgbaImage small = render_app_icon(32);
    const uint8_t* tile = small.pixel(16, 5);
    EXPECT_EQ(tile[3], 255);
    EXPECT_EQ((tile[0] << 16 | tile[1] << 8 | tile[2]), (47 << 16 | 134 << 8 | 246));
    EXPECT_EQ(small.pixel(16, 31)[3], 0);  // no shadow under the small tile
}

TEST(RenderAppIcon, SizeZeroIsOnePixel) {
    const RgbaImage img = render_app_icon(0);
    EXPECT_EQ(img.width, 1u);
    EXPECT_EQ(img.pixels.size(), 4u);
}

TEST(RoundedRectPath, QuarterCurvesUseTheCircleConstant) {
    const VectorPath p = rounded_rect_path(10, 20, 80, 60, 10);
    ASSERT_EQ(p.segments.size(), 10u);
    EXPECT_EQ(p.segments[0].p[0], (Vec2{20, 20}));
    EXPECT_EQ(p.segments[1].p[0], (Vec2{80, 20}));
    EXPECT_EQ(p.segments[2].verb, PathVerb::Cubic);
    EXPECT_FLOAT_EQ(p.segments[2].p[0].x, 80 + 5.523f);
    EXPECT_EQ(p.segments[2].p[2], (Vec2{90, 30}));
    EXPECT_EQ(p.segments[8].p[2], (Vec2{20, 20}));
    EXPECT_EQ(p.segments[9].verb, PathVerb::Close);
}

}  // namespace
}  // namespace ivelorn
