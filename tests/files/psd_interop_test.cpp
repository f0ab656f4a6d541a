// Layered files written by another program: ImageMagick's PSD and PSB writer, called by its full
// path (another `convert` may come first on PATH). Skipped where it is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "files/native_test_util.h"
#include "files/psd_read.h"

namespace ivelorn {
namespace {

constexpr const char* IMAGEMAGICK = "/usr/bin/convert";

// A 6 x 4 merged image and two layers: "red one" (3 x 2, opaque red, at 0,0) and "blue"
// (2 x 2, half-transparent blue, at 3,1). The blue alpha is 0x8080 in 16 bits: this version of
// ImageMagick writes 16-bit layer samples low byte first, and both bytes equal reads the same
// either way.
Result<PsdDocument> written_by_imagemagick(const std::filesystem::path& out,
                                           const std::string& options) {
    // The format comes from the extension; PSB is named, as older versions do not know it.
    const std::string target = (out.extension() == ".psb" ? "PSB:" : "") + out.string();
    const std::string command = std::string(IMAGEMAGICK) +
                                " -size 6x4 xc:'#204080'"
                                " \\( -size 3x2 xc:red -set label 'red one' \\)"
                                " \\( -size 2x2 xc:'rgba(0,0,255,0.501961)' -set label blue"
                                " -repage +3+1 \\) " +
                                options + " '" + target + "'";
    if (std::system(command.c_str()) != 0) return Error{"convert failed: " + command, {}};
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    return read_psd(bytes);
}

TEST(PsdInterop, ImageMagickLayeredFilesOpenWithTheirLayers) {
    if (!std::filesystem::exists(IMAGEMAGICK)) GTEST_SKIP() << "ImageMagick is not installed";
    test::TempDir dir;
    const struct {
        const char* file;
        const char* options;
    } cases[] = {
        {"rle.psd", "-depth 8 -compress RLE"},
        {"zip.psd", "-depth 8 -compress Zip"},
        {"deep.psd", "-depth 16 -compress RLE"},
        {"raw.psd", "-depth 16 -compress None"},
        {"cmyk.psd", "-colorspace CMYK -depth 8 -compress RLE"},
        {"big.psb", "-depth 8 -compress RLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto doc = written_by_imagemagick(dir / c.file, c.options);
        ASSERT_TRUE(doc.ok()) << doc.error().message;
        EXPECT_EQ((std::pair{doc->width, doc->height}), (std::pair{6u, 4u}));
        ASSERT_EQ(doc->layers.size(), 2u);
        const PsdLayer& red = doc->layers[0];
        const PsdLayer& blue = doc->layers[1];
        EXPECT_EQ(red.name, "red one");
        EXPECT_EQ(blue.name, "blue");
        EXPECT_EQ((std::pair{red.image->width, red.image->height}), (std::pair{3u, 2u}));
        EXPECT_EQ((std::tuple{blue.x, blue.y, blue.image->width}), (std::tuple{3, 1, 2u}));
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 2; ++x) {
                const uint8_t* r = red.image->pixel(x, y);
                const uint8_t* b = blue.image->pixel(x, y);
                EXPECT_EQ((std::vector<int>{r[0], r[1], r[2], r[3]}),
                          (std::vector<int>{255, 0, 0, 255}));
                EXPECT_EQ((std::vector<int>{b[0], b[1], b[2]}), (std::vector<int>{0, 0, 255}));
                EXPECT_EQ(b[3], 128);
            }
        }
    }
}

}  // namespace
}  // namespace ivelorn
