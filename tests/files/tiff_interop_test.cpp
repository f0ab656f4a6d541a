// TIFF pictures with floating-point and 32-bit integer samples, which libtiff's RGBA reader
// refuses: written by ImageMagick (called by its full path; skipped where it is not installed) and
// compared with ImageMagick's own decode to 8-bit RGBA. The samples' own conversion rules are
// checked on files written here through libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/native_test_util.h"
#include "files/picture_import.h"

namespace ivelorn {
namespace {

constexpr const char* IMAGEMAGICK = "/usr/bin/convert";

using Bytes = std::vector<uint8_t>;

// A smooth colour picture of 40 x 20 (no two neighbouring values alike), with an alpha ramp when
// asked. ImageMagick's -fx values are not multiples of 1/255, so the conversion's rounding shows.
std::string picture(bool grey, bool alpha) {
    std::string s =
        " -size 40x20 xc: -channel R -fx 'i/w' -channel G -fx 'j/h'"
        " -channel B -fx '(i+j)/(w+h)' +channel";
    if (grey) s += " -colorspace gray";
    if (alpha) s += " -alpha set -channel A -fx '0.2+0.8*i/w' +channel";
    return s;
}

TEST(TiffInterop, DeepSamplesDecodeLikeImageMagick) {
    if (!std::filesystem::exists(IMAGEMAGICK)) GTEST_SKIP() << "ImageMagick is not installed";
    test::TempDir dir;
    const std::string floats = " -define quantum:format=floating-point";
    const std::string strips = " -define tiff:rows-per-strip=3";
    const std::string tiles = " -define tiff:tile-geometry=16x16";
    const struct {
        const char* name;
        std::string options;
    } cases[] = {
        {"float32 RGB", picture(false, false) + floats + " -depth 32 -compress zip" + strips},
        {"float32 RGBA planes",
         picture(false, true) + floats + " -depth 32 -compress zip -interlace plane" + strips},
        {"float16 grey, big-endian",
         picture(true, false) + floats + " -depth 16 -compress zip -define tiff:endian=msb"},
        {"float32 grey and alpha, tiles",
         picture(true, true) + floats + " -depth 32 -compress zip" + tiles},
        {"float64 RGB", picture(false, false) + floats + " -depth 64 -compress lzw"},
        {"uint32 RGB", picture(false, false) + " -depth 32 -compress none" + strips},
        {"uint32 RGBA tiles", picture(false, true) + " -depth 32 -compress zip" + tiles},
        {"uint32 grey and alpha planes",
         picture(true, true) + " -depth 32 -compress lzw -interlace plane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tif = dir / "p.tif";
        const auto raw = dir / "p.rgba";
        const std::string make = std::string(IMAGEMAGICK) + c.options + " '" + tif.string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        const std::string decode = std::string(IMAGEMAGICK) + " '" + tif.string() +
                                   "' -depth 8 'rgba:" + raw.string() + "'";
        ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
        const Bytes want = test::read_file(raw);
        ASSERT_EQ(want.size(), 40u * 20u * 4u);

        auto got = load_image_file(tif);
        ASSERT_TRUE(got.ok()) << got.error().message;
        ASSERT_EQ(got->width, 40u);
        ASSERT_EQ(got->height, 20u);
        int worst = 0;
        for (size_t i = 0; i < want.size(); ++i)
            worst = std::max(worst, std::abs(int(got->pixels[i]) - int(want[i])));
        // ImageMagick rounds through its 16-bit quantum; a value may land one step apart.
        EXPECT_LE(worst, 1);
    }
}

// A one-row TIFF of the given samples, written through libtiff.
template <class T>
Bytes one_row_tiff(const std::filesystem::path& path, const std::vector<T>& samples,
                   uint16_t format, uint16_t photometric) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) std::abort();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(samples.size()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(sizeof(T) * 8));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<T> row = samples;
    if (TIFFWriteScanline(t, row.data(), 0, 0) < 0) std::abort();
    TIFFClose(t);
    return test::read_file(path);
}

TEST(TiffSamples, FloatsAreClampedAndIntegersKeepTheirTopByte) {
    test::TempDir dir;
    const auto path = dir / "s.tif";
    const auto grey = [](const Result<RgbaImage>& r) {
        std::vector<int> v;
        if (!r.ok()) return v;
        for (uint32_t x = 0; x < r->width; ++x) {
            EXPECT_EQ(r->pixel(x, 0)[0], r->pixel(x, 0)[2]);
            EXPECT_EQ(r->pixel(x, 0)[3], 255);
            v.push_back(r->pixel(x, 0)[0]);
        }
        return v;
    };
    const std::vector<float> f = {-0.5f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, NAN, INFINITY};
    EXPECT_EQ(
        grey(load_image_bytes(one_row_tiff(path, f, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK))),
        (std::vector<int>{0, 0, 64, 128, 255, 255, 0, 255}));
    // Stored with 0 as white.
    EXPECT_EQ(
        grey(load_image_bytes(one_row_tiff(path, f, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISWHITE))),
        (std::vector<int>{255, 255, 191, 127, 0, 0, 255, 0}));
    const std::vector<uint32_t> u = {0, 0x00FFFFFF, 0x01000000, 0x80000000, 0xFFFFFFFF};
    EXPECT_EQ(
        grey(load_image_bytes(one_row_tiff(path, u, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK))),
        (std::vector<int>{0, 0, 1, 128, 255}));
    const std::vector<int32_t> i = {-5, 0, 0x40000000, 0x7FFFFFFF};
    EXPECT_EQ(
        grey(load_image_bytes(one_row_tiff(path, i, SAMPLEFORMAT_INT, PHOTOMETRIC_MINISBLACK))),
        (std::vector<int>{0, 0, 128, 255}));
}

// Samples that lie past the end of the file: libtiff's read error, never a picture of whatever
// was in memory.
TEST(TiffSamples, MissingSampleDataIsAnError) {
    test::TempDir dir;
    Bytes tiff = one_row_tiff(dir / "s.tif", std::vector<float>(64, 0.5f), SAMPLEFORMAT_IEEEFP,
                              PHOTOMETRIC_MINISBLACK);
    const auto u16 = [&](size_t at) { return uint16_t(tiff[at] | tiff[at + 1] << 8); };
    const size_t ifd = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | size_t(tiff[7]) << 24;
    for (size_t e = ifd + 2; e < ifd + 2 + size_t{u16(ifd)} * 12; e += 12)
        if (u16(e) == TIFFTAG_STRIPOFFSETS) tiff[e + 10] = 0x10;  // a megabyte further on
    auto r = load_image_bytes(tiff);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message.rfind("Read error", 0), 0u) << r.error().message;
}

}  // namespace
}  // namespace ivelorn
