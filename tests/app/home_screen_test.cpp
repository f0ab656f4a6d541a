#include "app/workspace/home_screen.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <future>
#include <thread>

#include "app/app.h"
#include "app/workers.h"
#include "documents_test_util.h"
#include "engine/layer_ops.h"
#include "files/export.h"
#include "files/native_document.h"
#include "files/png_encode.h"
#include "ui/ui_test_util.h"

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

// A native drawing whose preview.png is `preview`.
void write_drawing_with_preview(const std::filesystem::path& path,
                                const std::vector<uint8_t>& preview) {
    ASSERT_TRUE(save_document(document_new(8, 8), path));
    zip_t* zip = zip_open(path.c_str(), 0, nullptr);
    ASSERT_TRUE(zip);
    zip_source_t* src = zip_source_buffer(zip, preview.data(), preview.size(), 0);
    ASSERT_GE(zip_file_add(zip, "preview.png", src, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(zip), 0);
}

// A PNG whose header claims w x h pixels, followed by one row of data only.
std::vector<uint8_t> png_claiming(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = *encode_png(RgbaImage::blank(w, 1));
    for (int i = 0; i < 4; ++i) png[20 + i] = uint8_t(h >> (24 - 8 * i));
    const uLong crc = crc32(0, png.data() + 12, 17);  // the IHDR chunk's type and data
    for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// A preview past the budget is refused from its header, before a pixel is decoded (one that
// claims 2^28 pixels costs nothing); the largest ones within it are read.
TEST(HomeScreen, RecentPreviewsKeepToTheirPixelBudget) {
    test::TempConfigDir cfg;
    const struct {
        uint32_t w, h;
        bool whole;  // a complete picture, else only its header
        bool read;
    } cases[] = {{1024, 1024, true, true},
                 {2048, 512, true, true},
                 {1025, 1024, true, false},
                 {2048, 2048, true, false},
                 {16384, 16384, false, false}};
    for (const auto& c : cases) {
        const auto path = cfg.dir / "bomb.ivelorn";
        write_drawing_with_preview(
            path, c.whole ? *encode_png(RgbaImage::blank(c.w, c.h)) : png_claiming(c.w, c.h));
        testing::internal::CaptureStderr();
        const std::optional<RgbaImage> preview = read_recent_preview(path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(preview.has_value(), c.read) << c.w << " x " << c.h;
        if (!c.read) {
            EXPECT_NE(log.find("Memory limit exceeded"), std::string::npos) << log;
        }
    }
}

// The preview is read on a thread of its own; the frame only looks whether it has come and
// uploads it then.
TEST(HomeScreen, RecentPreviewsAreReadOffTheFrame) {
    test::TempConfigDir cfg;
    const auto path = cfg.dir / "Red.ivelorn";
    ASSERT_TRUE(save_document(red_drawing(30, 20), path));
    std::promise<std::thread::id> woken;
    RecentThumbnail t =
        start_recent_thumbnail(path, 150, [&] { woken.set_value(std::this_thread::get_id()); });
    EXPECT_NE(woken.get_future().get(), std::this_thread::get_id());
    const auto textures = std::make_shared<RecordingTextures>();
    EXPECT_FALSE(poll_recent_thumbnail(t, textures));
    ASSERT_EQ(textures->made.size(), 1u);
    EXPECT_EQ(textures->made[0].width, 30u);
    EXPECT_EQ(textures->made[0].pixels[0], 255);  // red, premultiplied by an opaque alpha
    EXPECT_EQ(t.texture.width(), 30u);
    EXPECT_FALSE(t.loading);

    // A file with no preview ends loading without a texture.
    std::ofstream(cfg.dir / "broken.ivelorn") << "not a zip";
    std::promise<void> done;
    RecentThumbnail none =
        start_recent_thumbnail(cfg.dir / "broken.ivelorn", 150, [&] { done.set_value(); });
    done.get_future().wait();
    EXPECT_FALSE(poll_recent_thumbnail(none, textures));
    EXPECT_EQ(none.texture.id(), 0u);
    EXPECT_EQ(textures->made.size(), 1u);
}

// White with a black line one pixel wide in every fourth column, as a preview of thin strokes.
RgbaImage thin_lines(uint32_t w, uint32_t h) {
    RgbaImage p = RgbaImage::blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* px = p.pixel(x, y);
            const uint8_t v = x % 4 == 0 ? 0 : 255;
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
        }
    }
    return p;
}

// A preview larger than the tile comes shrunk to it, each pixel an average of what it covers:
// every pixel takes a share of a line (none is left white or black, as sampling every 3.4th
// pixel leaves them), and the grey of the whole stays.
TEST(HomeScreen, RecentPreviewsAreShrunkByAveraging) {
    const struct {
        uint32_t w, h, side, out_w, out_h;
    } cases[] = {{512, 512, 150, 150, 150},
                 {512, 256, 150, 150, 75},
                 {768, 1024, 300, 225, 300},
                 {120, 90, 150, 120, 90},  // fits: kept as it is
                 {512, 512, 0, 512, 512}};
    for (const auto& c : cases) {
        const RgbaImage fitted = fit_recent_preview(thin_lines(c.w, c.h), c.side);
        EXPECT_EQ(fitted.width, c.out_w) << c.w << " x " << c.h << " in " << c.side;
        EXPECT_EQ(fitted.height, c.out_h) << c.w << " x " << c.h << " in " << c.side;
        if (fitted.width == c.w) continue;
        int sum = 0;
        for (uint32_t x = 0; x < fitted.width; ++x) {
            const uint8_t* px = fitted.pixel(x, fitted.height / 2);
            EXPECT_GT(px[0], 100) << "column " << x << " of " << c.w << " x " << c.h;
            EXPECT_LT(px[0], 240) << "column " << x << " of " << c.w << " x " << c.h;
            EXPECT_EQ(px[3], 255);
            sum += px[0];
        }
        EXPECT_NEAR(double(sum) / fitted.width, 191.25, 3.0) << c.w << " x " << c.h;
    }
}

// The thread hands over the fitted picture, so that the tile shows it pixel for pixel.
TEST(HomeScreen, RecentPreviewsArriveFittedToTheTile) {
    test::TempConfigDir cfg;
    const auto path = cfg.dir / "Wide.ivelorn";
    ASSERT_TRUE(save_document(red_drawing(1024, 512), path));  // a 512 x 256 preview
    std::promise<void> done;
    RecentThumbnail t = start_recent_thumbnail(path, 150, [&] { done.set_value(); });
    done.get_future().wait();
    const auto textures = std::make_shared<RecordingTextures>();
    EXPECT_FALSE(poll_recent_thumbnail(t, textures));
    ASSERT_EQ(textures->made.size(), 1u);
    EXPECT_EQ(textures->made[0].width, 150u);
    EXPECT_EQ(textures->made[0].height, 75u);
    EXPECT_EQ(textures->made[0].pixels[0], 255);
    EXPECT_EQ(textures->made[0].pixels[1], 0);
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
