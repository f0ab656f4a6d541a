#include "app/workspace/home_screen.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/app.h"
#include "app/workers.h"
#include "documents_test_util.h"
#include "engine/layer_ops.h"
#include "files/export.h"
#include "files/native_document.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

Document red_drawing(uint32_t w, uint32_t h) {
    Document doc = document_new(w, h);
    RgbaImage red = RgbaImage::blank(w, h);
    for (size_t i = 0; i < red.pixels.size(); i += 4) {
        red.pixels[i] = 255;
        red.pixels[i + 3] = 255;
    }
    set_layer_from_image(doc, 0, red, 0, 0);
    return doc;
}

TEST(HomeScreen, RecentPreviewComesFromNativeDrawingsOnly) {
    test::TempConfigDir cfg;
    const auto native = cfg.dir / "Red.IVELORN";
    ASSERT_TRUE(save_document(red_drawing(64, 32), native));
    const std::optional<RgbaImage> preview = read_recent_preview(native);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 64u);
    EXPECT_EQ(preview->height, 32u);
    EXPECT_EQ(preview->pixels[0], 255);
    EXPECT_EQ(preview->pixels[1], 0);

    // A picture, a broken archive and a missing file give no preview (and no error).
    const auto png = cfg.dir / "picture.png";
    ASSERT_TRUE(write_file_replacing(png, *encode_png(RgbaImage::blank(4, 4))));
    const auto broken = cfg.dir / "broken.ivelorn";
    std::ofstream(broken) << "not a zip";
    for (const auto& p : {png, broken, cfg.dir / "gone.ivelorn", cfg.dir / ".ivelorn"}) {
        EXPECT_FALSE(read_recent_preview(p)) << p;
    }
}

TEST(HomeScreen, RecentStems) {
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {{"/a/b/Cat.ivelorn", "Cat"},
                 {"/a/photo.v2.png", "photo.v2"},
                 {"/a/.hidden", ".hidden"},
                 {"/a/noext", "noext"},
                 {"/a/bad\xff.png", "bad\xef\xbf\xbd"}};
    for (const auto& c : cases) EXPECT_EQ(recent_stem(c.path), c.stem) << c.path;
}

TEST(HomeScreen, OnlyExistingRecentFilesInTheirOrder) {
    test::TempConfigDir cfg;
    const auto a = cfg.dir / "a.png", b = cfg.dir / "b.png";
    std::ofstream(a) << "x";
    std::ofstream(b) << "x";
    const std::vector<std::filesystem::path> recent{b, cfg.dir / "gone.png", a};
    EXPECT_EQ(existing_recent_files(recent), (std::vector<std::filesystem::path>{b, a}));
    EXPECT_TRUE(existing_recent_files({cfg.dir / "gone.png"}).empty());
}

TEST(HomeScreen, PresetThumbnailsKeepTheAspect) {
    const auto a4 = preset_thumbnail_size(2480, 3508);
    EXPECT_NEAR(a4[0], 32.52f, 0.01f);
    EXPECT_FLOAT_EQ(a4[1], 46.0f);
    const auto square = preset_thumbnail_size(2048, 2048);
    EXPECT_FLOAT_EQ(square[0], 46.0f);
    EXPECT_FLOAT_EQ(square[1], 46.0f);
    const auto wide = preset_thumbnail_size(3840, 2160);
    EXPECT_FLOAT_EQ(wide[0], 46.0f);
    EXPECT_FLOAT_EQ(wide[1], 25.875f);
}

TEST(HomeScreen, RecoveryOpensAsAnUnsavedUntitledDrawing) {
    test::TempConfigDir cfg;
    App app;
    open_recovery(app);  // no file: nothing
    EXPECT_FALSE(app.drawing);
    ASSERT_TRUE(save_document(red_drawing(20, 10), recovery_path()));
    open_recovery(app);
    ASSERT_TRUE(app.drawing);
    EXPECT_TRUE(app.drawing->modified);
    EXPECT_FALSE(app.drawing->path);
    EXPECT_EQ(app.drawing->document.width, 20u);
    EXPECT_EQ(layer_pixel(app.drawing->document, 0, 5, 5), 0xff0000ffu);
    EXPECT_TRUE(std::filesystem::exists(recovery_path()));  // kept until a save or "Don't save"
}

}  // namespace
}  // namespace ivelorn
