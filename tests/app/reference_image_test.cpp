/*
 * Checks the reference picture from its file to the colour picked from it: the reduced size, the
 * downscaling, the loading, the pick and the scale that fits it into its window. Loading is tried
 * at three levels, as a plain read, as the app's load with its status text, and as the refimg word
 * of a script. A failed load shows a message for 2.5 seconds and leaves the workspace's picture as
 * it was.
 */
#include "app/workspace/reference_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/app.h"
#include "app/document_commands.h"
#include "app/qa/commands.h"
#include "app/workspace/workspace.h"
#include "documents_test_util.h"
#include "files/export.h"
#include "files/png_encode.h"
#include "qa_fake_host.h"

namespace ivelorn {
namespace {

TEST(ReferenceImage, KeptSizeCapsTheLongerSideAt2048) {
    const struct {
        uint32_t w, h, kept_w, kept_h;
    } cases[] = {{4000, 3000, 2048, 1536}, {100, 5000, 41, 2048}, {1, 3000, 1, 2048},
                 {2048, 2048, 2048, 2048}, {2049, 1, 2048, 1},    {300, 200, 300, 200}};
    // Both sides are multiplied by 2048 / longer side and rounded: 100 x 5000 gives 40.96, so 41,
    // and 1 x 3000 gives 0.68, so 1. A picture within the limit is not enlarged.
    for (const auto& c : cases) {
        const auto kept = reference_size(c.w, c.h);
        EXPECT_EQ(kept[0], c.kept_w) << c.w << "x" << c.h;
        EXPECT_EQ(kept[1], c.kept_h) << c.w << "x" << c.h;
    }
}

TEST(ReferenceImage, DownscaleWeighsColoursByAlpha) {
    // Opaque red beside transparent green: the mean is half-covered red, not a brownish mix.
    RgbaImage src{2, 1, {255, 0, 0, 255, 0, 255, 0, 0}};
    const RgbaImage out = reference_downscale(src, 1, 1);
    ASSERT_EQ(out.pixels.size(), 4u);
    EXPECT_EQ(out.pixels[0], 255);
    EXPECT_EQ(out.pixels[1], 0);
    // The alpha is the plain mean, 255 / 2 = 127.5 truncated. The colour is weighted by alpha, so
    // the green with alpha 0 adds nothing and red stays at 255.
    EXPECT_EQ(out.pixels[3], 127);
    // All transparent stays transparent, with no colour.
    const RgbaImage none = reference_downscale(RgbaImage{2, 2, PictureBytes(16, 0)}, 1, 1);
    EXPECT_EQ(none.pixels, std::vector<uint8_t>(4, 0));
}

TEST(ReferenceImage, ALargePictureIsReadReduced) {
    test::TempConfigDir cfg;
    RgbaImage strip = RgbaImage::blank(40, 2100);
    // One flat colour, which averaging cannot change, so the reduced pixels can be compared
    // exactly.
    for (size_t i = 0; i < strip.pixels.size(); i += 4) {
        strip.pixels[i + 2] = 200;
        strip.pixels[i + 3] = 255;
    }
    const auto path = cfg.dir / "strip.png";
    ASSERT_TRUE(write_file_replacing(path, *encode_png(strip)));
    const Result<RgbaImage> kept = read_reference_picture(path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 39u);  // round(40 x 2048 / 2100) = round(39.01)
    EXPECT_EQ(kept->height, 2048u);
    EXPECT_EQ(kept->pixels[2], 200);
    EXPECT_EQ(kept->pixels[3], 255);
}

TEST(ReferenceImage, AFailedLoadSaysSoAndKeepsTheOldPicture) {
    test::TempConfigDir cfg;
    App app;
    // Put in by hand, so that the failed load has a picture it could replace.
    workspace(app).reference_image = ReferenceImage{};
    workspace(app).reference_image->name = "old.png";
    const auto bad = cfg.dir / "bad.png";
    std::ofstream(bad) << "no picture";
    load_reference_image(app, bad, 10.0);
    ASSERT_TRUE(workspace(app).reference_image);
    EXPECT_EQ(workspace(app).reference_image->name, "old.png");
    ASSERT_TRUE(app.status.text);
    // rfind from position 0 can match only at the start, which makes this a prefix test; the
    // reason after the colon is left open.
    EXPECT_EQ(app.status.text->rfind("Couldn't open " + bad.string() + ": ", 0), 0u);
    EXPECT_DOUBLE_EQ(app.status.expires_at, 12.5);
}

// Four different pixels, row by row. The last has a colour but alpha 0, so a pick that ignored
// alpha would return 1, 2, 3.
ReferenceImage two_by_two() {
    ReferenceImage ref;
    ref.width = 2;
    ref.height = 2;
    ref.pixels = {10, 20, 30, 255, 40, 50, 60, 255,  //
                  70, 80, 90, 255, 1,  2,  3,  0};
    return ref;
}

TEST(ReferenceImage, PickingReadsThePixelUnderThePointer) {
    const ReferenceImage ref = two_by_two();
    const struct {
        float s;
        Vec2 at;
        std::optional<Rgb> colour;
    } cases[] = {
        {10.0f, {5, 5}, Rgb{10, 20, 30}},     {10.0f, {15, 5}, Rgb{40, 50, 60}},
        {10.0f, {5, 19.9f}, Rgb{70, 80, 90}}, {10.0f, {-3, -3}, Rgb{10, 20, 30}},  // clamped
        {10.0f, {15, 15}, std::nullopt},                                           // transparent
        {10.0f, {20, 5}, std::nullopt},  // past the right edge
        {10.0f, {5, 25}, std::nullopt},  // past the bottom
        {0.0f, {5, 5}, std::nullopt},    // a collapsed window
        {-1.0f, {5, 5}, std::nullopt},        {NAN, {5, 5}, std::nullopt},
        {INFINITY, {5, 5}, std::nullopt},
    };
    // The pointer position divided by the scale gives the pixel: at scale 10, (5, 19.9) is column
    // 0, row 1. Positions before the first pixel are clamped to it, but 20 / 10 = 2 is already
    // past the last column and gives no colour. A scale that is zero, negative or not finite gives
    // none either.
    for (const auto& c : cases) {
        EXPECT_EQ(reference_pick(ref, c.s, c.at), c.colour)
            << c.s << " " << c.at.x << "," << c.at.y;
    }
}

TEST(ReferenceImage, ScaleFitsTheWindowAndKeepsAMinimumHeight) {
    ReferenceImage ref = two_by_two();
    ref.width = 200;
    ref.height = 100;
    // The smaller ratio wins: 304 / 200 = 1.52 against (244 - 18) / 100 = 2.26.
    EXPECT_FLOAT_EQ(reference_scale(ref, 304.0f, 244.0f), 1.52f);  // width-bound
    EXPECT_FLOAT_EQ(reference_scale(ref, 304.0f, 68.0f), 0.6f);    // 68 - 18 -> 60 at least
    // 40 - 18 = 22 is raised to 60 as well, and 60 / 100 is below the 1.52 of the width.
    EXPECT_FLOAT_EQ(reference_scale(ref, 304.0f, 40.0f), 0.6f);
    // No width gives scale 0, for which reference_pick returns no colour.
    EXPECT_FLOAT_EQ(reference_scale(ref, 0.0f, 244.0f), 0.0f);
}

TEST(ReferenceImage, QaWordReportsAMissingFileInTheToast) {
    test::TempConfigDir cfg;
    App app;
    test::FakeQaHost host;
    host.now = 3.0;
    const auto missing = cfg.dir / "missing.png";
    run_qa_command(app, host, "refimg:" + missing.string());
    EXPECT_FALSE(workspace(app).reference_image);
    ASSERT_TRUE(app.status.text);
    EXPECT_EQ(app.status.text->rfind("Couldn't open " + missing.string() + ": read ", 0), 0u);
    EXPECT_DOUBLE_EQ(app.status.expires_at, 5.5);
    // The toast is the only report of the failure; the script's host gets no line.
    EXPECT_TRUE(host.lines.empty());
}

TEST(ReferenceImage, TheDialogOffersImages) {
    App app;
    const platform::FileDialogRequest r = file_dialog_request(app, FileDialogKind::ReferenceImage);
    EXPECT_FALSE(r.save);
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].name, "Images");
    EXPECT_EQ(r.filters[0].extensions,
              (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "bmp", "gif", "tif", "tiff",
                                        "psd", "psb"}));
}

}  // namespace
}  // namespace ivelorn
