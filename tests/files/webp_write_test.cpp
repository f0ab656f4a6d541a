#include "files/webp_write.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include "engine/composite.h"
#include "files/export.h"
#include "files/native_test_util.h"

namespace ivelorn {
namespace {

// Lossless with alpha: the decoded picture is the flattened one, to the byte.
TEST(WebpExport, KeepsTransparencyExactly) {
    Document doc = document_new(37, 21);
    doc.paper.reset();
    set_layer_from_image(doc, 0, test::painted_image(37, 21, 1), 0, 0);
    const test::TempDir dir;
    ASSERT_TRUE(export_file(doc, dir / "a.webp"));
    const auto bytes = test::read_file(dir / "a.webp");
    WebPBitstreamFeatures features;
    ASSERT_EQ(WebPGetFeatures(bytes.data(), bytes.size(), &features), VP8_STATUS_OK);
    EXPECT_EQ(features.width, 37);
    EXPECT_TRUE(features.has_alpha);
    EXPECT_EQ(features.format, 2) << "lossless";
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
    ASSERT_TRUE(rgba);
    const RgbaImage flat = flatten_document(doc, 0);
    EXPECT_TRUE(std::equal(flat.pixels.begin(), flat.pixels.end(), rgba));
    WebPFree(rgba);
}

// The colour under alpha 0 is kept too (`exact`), which the plain encoder would drop.
TEST(WebpWrite, ColourUnderTransparentPixels) {
    const RgbaImage img{2, 1, {10, 20, 30, 0, 40, 50, 60, 255}};
    ByteSink out = ByteSink::to_memory();
    ASSERT_TRUE(write_webp(img, out));
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(out.buffer.data(), out.buffer.size(), &w, &h);
    ASSERT_TRUE(rgba);
    EXPECT_TRUE(std::equal(img.pixels.begin(), img.pixels.end(), rgba));
    WebPFree(rgba);
}

// Export takes the library's fastest lossless effort: its default one is many times slower.
TEST(WebpWrite, LosslessExactAtTheFastestEffort) {
    WebPConfig config;
    ASSERT_TRUE(export_webp_config(config));
    EXPECT_TRUE(WebPValidateConfig(&config));
    EXPECT_EQ(config.lossless, 1);
    EXPECT_EQ(config.exact, 1);
    EXPECT_EQ(config.method, 0);
    EXPECT_EQ(config.quality, 0.0f);
}

TEST(WebpExport, TooWideForTheFormat) {
    const test::TempDir dir;
    const Status s = export_file(document_new(16384, 2), dir / "a.webp");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message,
              "WebP pictures are limited to 16383×16383 px (picture is 16384×2)");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

}  // namespace
}  // namespace ivelorn
