#include "ui/icons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ui/ui_test_util.h"

namespace ivelorn {
namespace {

// Adds up the alpha bytes, which start at offset 3 and repeat every 4, as a measure of how much an
// icon covers. The images here are at most 40 pixels a side, so the 32-bit sum cannot overflow.
uint32_t alpha_sum(const RgbaImage& img) {
    uint32_t sum = 0;
    for (size_t i = 3; i < img.pixels.size(); i += 4) sum += img.pixels[i];
    return sum;
}

// The pixel size follows the display scale but the stroke width does not: a 16-point side gives 16
// pixels at scale 1 and 32 at scale 2, with a stroke of 1.75 both times.
TEST(PaintIcon, PixelSizeAndStrokeFollowTheRectangleAndScale) {
    struct Case {
        ImVec2 size;
        float ppp;
        uint32_t want_px;
        float want_stroke;
        const char* want_name;
    } cases[] = {
        {{30, 26}, 1.5f, 39, 1.5f, "icon-Eye-39"},  // side 26 at 1.5
        {{18, 18}, 1.0f, 18, 1.5f, "icon-Eye-18"},  {{16, 16}, 1.0f, 16, 1.75f, "icon-Eye-16"},
        {{16, 40}, 2.0f, 32, 1.75f, "icon-Eye-32"},  // the side in points decides the width
        {{0, 0}, 1.0f, 1, 1.75f, "icon-Eye-1"},      // nothing to show still makes a pixel
    };
    for (const Case& c : cases) {
        HeadlessFrame frame(c.ppp);
        auto textures = std::make_shared<RecordingTextures>();
        // A fresh cache and recorder for each case, so that exactly one texture is made and
        // made[0] belongs to this case.
        IconCache cache(textures);
        frame.begin();
        const ImVec2 min(100, 100), max(100 + c.size.x, 100 + c.size.y);
        paint_icon(cache, frame.list(), Icon::Eye, min, max, {255, 0, 0, 255});
        ASSERT_EQ(textures->made.size(), 1u);
        const RecordedTexture& t = textures->made[0];
        EXPECT_EQ(t.name, c.want_name);
        EXPECT_EQ(t.width, c.want_px);
        EXPECT_EQ(t.height, c.want_px);
        EXPECT_EQ(icon_stroke_width(std::min(c.size.x, c.size.y)), c.want_stroke);
        // Drawn centred, one texture pixel to one device pixel, on whole device pixels.
        const ImDrawList* list = frame.list();
        // The icon's quad is the last thing added to the list. Its four vertices run around the
        // rectangle from the top left, so Size - 4 and Size - 2 are opposite corners.
        const ImDrawVert& tl = list->VtxBuffer[list->VtxBuffer.Size - 4];
        const ImDrawVert& br = list->VtxBuffer[list->VtxBuffer.Size - 2];
        EXPECT_FLOAT_EQ((br.pos.x - tl.pos.x) * c.ppp, float(c.want_px));
        EXPECT_FLOAT_EQ(tl.pos.x * c.ppp, std::round(tl.pos.x * c.ppp));
        // Snapping to whole device pixels may move the icon off centre by up to half a pixel,
        // which is 0.5 / ppp points, or a third of a point at scale 1.5.
        EXPECT_NEAR((tl.pos.x + br.pos.x) / 2, (min.x + max.x) / 2, 0.5f / c.ppp + 1e-4f);
        EXPECT_EQ(tl.col, IM_COL32(255, 0, 0, 255));
        frame.end();
    }
}

TEST(PaintIcon, OneTexturePerIconAndSizeWhateverTheTint) {
    HeadlessFrame frame;
    auto textures = std::make_shared<RecordingTextures>();
    {
        IconCache cache(textures);
        frame.begin();
        paint_icon(cache, frame.list(), Icon::Eye, {0, 0}, {18, 18}, {255, 255, 255, 255});
        paint_icon(cache, frame.list(), Icon::Eye, {40, 0}, {58, 18}, {10, 20, 30, 255});
        paint_icon(cache, frame.list(), Icon::Eye, {0, 40}, {20, 60}, {10, 20, 30, 255});
        paint_icon(cache, frame.list(), Icon::Lock, {0, 80}, {18, 98}, {10, 20, 30, 255});
        frame.end();
        // Four draws make three textures: the second Eye at 18 differs only in tint and reuses the
        // first, while the Eye at 20 and the Lock each need their own.
        ASSERT_EQ(textures->made.size(), 3u);
        EXPECT_EQ(textures->made[1].name, "icon-Eye-20");
        EXPECT_FALSE(textures->made[0].released);
    }
    // The cache has gone out of scope here and must have released its textures; the recorder
    // outlives it through the shared pointer.
    for (const RecordedTexture& t : textures->made) EXPECT_TRUE(t.released) << t.name;
}

// Colour is white even where alpha is 0, so multiplying by a tint gives exactly that tint, and
// filtering at the edges mixes in no dark pixels.
TEST(RenderIconMask, AWhiteMaskOfTheCoverage) {
    const RgbaImage eye = render_icon_mask(Icon::Eye, 36, 1.5f);
    ASSERT_EQ(eye.width, 36u);
    for (size_t i = 0; i < eye.pixels.size(); i += 4) {
        ASSERT_EQ(eye.pixels[i], 255);
        ASSERT_EQ(eye.pixels[i + 1], 255);
        ASSERT_EQ(eye.pixels[i + 2], 255);
    }
    EXPECT_EQ(eye.pixel(0, 0)[3], 0);    // the corners stay clear
    EXPECT_EQ(eye.pixel(18, 18)[3], 0);  // inside the pupil's ring
    EXPECT_GT(alpha_sum(eye), 0u);
    // A thicker stroke covers more.
    EXPECT_GT(alpha_sum(render_icon_mask(Icon::Eye, 36, 1.75f)), alpha_sum(eye));

    // Fill-only icons draw their fills; Mosaic adds five filled squares to its outline.
    EXPECT_EQ(render_icon_mask(Icon::More, 40, 1.5f).pixel(7, 19)[3], 255);
    EXPECT_GT(alpha_sum(render_icon_mask(Icon::StrokeWidth, 20, 1.5f)), 0u);
    const RgbaImage mosaic = render_icon_mask(Icon::Mosaic, 40, 1.5f);
    EXPECT_EQ(mosaic.pixel(20, 20)[3], 255);  // the middle square
    EXPECT_EQ(mosaic.pixel(20, 11)[3], 0);    // an open square between the filled ones
    // The same size always gives the same pixels.
    EXPECT_EQ(render_icon_mask(Icon::Mosaic, 40, 1.5f).pixels, mosaic.pixels);
}

// 0.2 rounds to 0 and is raised to 1, as are negative and NaN sizes. 1e30 is capped at UINT32_MAX,
// because converting an out-of-range float to an integer is undefined in C++.
TEST(IconPixelSize, RoundsAndStaysInRange) {
    EXPECT_EQ(icon_pixel_size(26, 1.5f), 39u);
    EXPECT_EQ(icon_pixel_size(0.2f, 1.0f), 1u);
    EXPECT_EQ(icon_pixel_size(-5, 1.0f), 1u);
    EXPECT_EQ(icon_pixel_size(std::nanf(""), 1.0f), 1u);
    EXPECT_EQ(icon_pixel_size(1e30f, 1.0f), UINT32_MAX);
}

}  // namespace
}  // namespace ivelorn
