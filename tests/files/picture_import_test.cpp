#include "files/picture_import.h"

#include <gtest/gtest.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/decoders/bmp.h"
#include "files/decoders/declared_size.h"
#include "files/decoders/exif.h"
#include "files/decoders/heif.h"
#include "files/decoders/heif_derived.h"
#include "files/decoders/jpeg.h"
#include "files/native_test_util.h"
#include "files/open.h"
#include "files/picture_fixtures.h"

namespace ivelorn {
namespace {

using test::Bytes;
using test::TempDir;

std::string error_of(const Result<RgbaImage>& r) {
    return r.ok() ? std::string("(decoded)") : r.error().message;
}

Result<RgbaImage> decode(const Bytes& b) {
    return load_image_bytes(b);
}

// The picture turned upright by hand: output (x, y) takes the stored pixel the orientation's
// meaning names.
RgbaImage turned_by_hand(const RgbaImage& s, uint16_t o) {
    const uint32_t w = s.width, h = s.height;
    const bool swap = o >= 5 && o <= 8;
    RgbaImage out = RgbaImage::blank(swap ? h : w, swap ? w : h);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            uint32_t sx = x, sy = y;
            switch (o) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y, sy = x;
                    break;
            }
            std::copy(s.pixel(sx, sy), s.pixel(sx, sy) + 4, out.pixel(x, y));
        }
    return out;
}

// A progressive JPEG of w x h as libjpeg's own progression writes it.
Bytes progressive_jpeg(uint32_t w, uint32_t h) {
    return test::encode_jpeg(test::block_image(w, h), std::nullopt, 90, true);
}

// Largest difference of any channel between two pictures of one size.
int max_difference(const RgbaImage& a, const RgbaImage& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.pixels.size() != b.pixels.size()) return 256;
    int d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        d = std::max(d, std::abs(a.pixels[i] - b.pixels[i]));
    return d;
}

// Lossy codecs: the middle of each flat block of block_image keeps its colour within `tol`.
void expect_block_centres(const RgbaImage& got, const RgbaImage& want, int tol, const char* what) {
    ASSERT_EQ(got.width, want.width) << what;
    ASSERT_EQ(got.height, want.height) << what;
    for (uint32_t by = 0; by < 2; ++by)
        for (uint32_t bx = 0; bx < 2; ++bx) {
            const uint32_t x = want.width * (2 * bx + 1) / 4, y = want.height * (2 * by + 1) / 4;
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got.pixel(x, y)[c], want.pixel(x, y)[c], tol)
                    << what << " " << x << "," << y;
        }
}

// ---- recognition and the road's messages ---------------------------------------------------

TEST(PictureImport, RefusedAndUnknownFormatsByTheirFirstBytes) {
    const struct {
        std::string head;
        const char* message;
    } cases[] = {
        {"DDS |...........", "The image format Dds is not supported"},
        {"#?RADIANCE\nFORMAT", "The image format Hdr is not supported"},
        {std::string("\0\0\0\x1c"
                     "ftypavif",
                     12) +
             "....",
         "The image format Avif is not supported"},
        {"\x76\x2F\x31\x01....", "The image format OpenExr is not supported"},
        {"qoif....", "The image format Qoi is not supported"},
        {"P1\n1 1\n0", "The image format Pnm is not supported"},
        {"P7\nWIDTH", "The image format Pnm is not supported"},
        {"farbfeld........", "The image format Farbfeld is not supported"},
        {"just some text", "The image format could not be determined"},
        {"", "The image format could not be determined"},
        {"GIF8", "The image format could not be determined"},  // shorter than a signature
        {"RIFF....WEBX", "The image format could not be determined"},
        {"8BPS\x00\x02", "The image format could not be determined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(decode(Bytes(c.head.begin(), c.head.end()))), c.message) << c.head;
    }
}

TEST(PictureImport, FileRoadMessages) {
    TempDir dir;
    EXPECT_EQ(error_of(load_image_file(dir / "missing.png")),
              "read " + (dir / "missing.png").string());
    auto r = load_image_file(dir / "missing.heic");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "read " + (dir / "missing.heic").string());
    EXPECT_EQ(r.error().causes.at(0), "No such file or directory");
    // AVIF content under a picture extension goes by its bytes and is refused there.
    const Bytes avif = test::encode_heif(dir / "a.avif", test::block_image(64, 64), true);
    test::write_file(dir / "photo.png", avif);
    EXPECT_EQ(error_of(load_image_file(dir / "photo.png")),
              "The image format Avif is not supported");
    test::write_file(dir / "photo.AVIF", avif);
    EXPECT_TRUE(load_image_file(dir / "photo.AVIF").ok());
    // A .heic name on PNG content is read by its content, as a system codec would.
    test::write_file(dir / "really.heic", test::encode_png_rgba(test::distinct_image(3, 2)));
    auto png = load_image_file(dir / "really.heic");
    ASSERT_TRUE(png.ok()) << png.error().message;
    EXPECT_EQ(png->pixels, test::distinct_image(3, 2).pixels);
    // ".heic" alone has no extension: the second road, which cannot tell what it is.
    test::write_file(dir / ".heic", Bytes(avif.begin() + 4, avif.end()));
    EXPECT_EQ(error_of(load_image_file(dir / ".heic")), "The image format could not be determined");
}

// ---- each format's pixels ------------------------------------------------------------------

TEST(PictureImport, LosslessFormatsGiveTheirPixelsBack) {
    TempDir dir;
    const RgbaImage img = test::distinct_image(7, 5, false);
    // libtiff's RGBA reader premultiplies unassociated alpha, so un-premultiplying its output
    // may differ from the stored colour by that rounding, and only where alpha is partial.
    const RgbaImage opaque = test::distinct_image(7, 5);
    const struct {
        const char* name;
        Bytes bytes;
        const RgbaImage& want;
        int tolerance;
    } cases[] = {
        {"png", test::encode_png_rgba(img), img, 0},
        {"webp", test::encode_webp(img), img, 0},
        {"tiff", test::encode_tiff(dir / "t.tif", img), img, 2},
        {"opaque tiff", test::encode_tiff(dir / "o.tif", opaque), opaque, 0},
    };
    for (const auto& c : cases) {
        auto r = decode(c.bytes);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message;
        EXPECT_LE(max_difference(*r, c.want), c.tolerance) << c.name;
    }
}

TEST(PictureImport, PremultipliedTiffComesBackStraight) {
    TempDir dir;
    RgbaImage img = test::distinct_image(6, 4, false);
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255 - (i % 3) * 60;
    auto r = decode(test::encode_tiff(dir / "t.tif", img, 1, true));
    ASSERT_TRUE(r.ok()) << r.error().message;
    // Premultiplying loses a little; un-premultiplying brings the colour back within it.
    EXPECT_LE(max_difference(*r, img), 2);
}

TEST(PictureImport, SixteenBitPngKeepsTheHighByte) {
    // Grey 0x12AB, 0xFF00, 0x00FF: v >> 8 gives 0x12, 0xFF, 0x00 in R, G and B, alpha 255.
    // (libspng's encoder takes samples in host order.)
    const Bytes data = {0xAB, 0x12, 0x00, 0xFF, 0xFF, 0x00};
    auto r = decode(test::encode_png_raw(3, 1, 16, SPNG_COLOR_TYPE_GRAYSCALE, data));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->pixels, (Bytes{0x12, 0x12, 0x12, 255, 0xFF, 0xFF, 0xFF, 255, 0, 0, 0, 255}));
}

TEST(PictureImport, JpegColoursStayClose) {
    const RgbaImage img = test::block_image(64, 48);
    auto r = decode(test::encode_jpeg(img));
    ASSERT_TRUE(r.ok()) << r.error().message;
    expect_block_centres(*r, img, 6, "jpeg");
}

TEST(PictureImport, CmykJpegColours) {
    const struct {
        uint8_t ink[4];
        uint8_t rgb[3];
    } cases[] = {
        {{0, 255, 255, 0}, {255, 0, 0}},    // magenta and yellow: red
        {{255, 0, 0, 0}, {0, 255, 255}},    // cyan
        {{0, 0, 0, 255}, {0, 0, 0}},        // black ink
        {{0, 0, 0, 128}, {127, 127, 127}},  // half black
    };
    for (const auto& c : cases) {
        auto r = decode(test::encode_cmyk_jpeg(16, 16, c.ink));
        ASSERT_TRUE(r.ok()) << r.error().message;
        const uint8_t* p = r->pixel(8, 8);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.rgb[i], 3) << int(c.ink[0]) << " " << i;
        EXPECT_EQ(p[3], 255);
    }
}

TEST(PictureImport, GifFirstFrameOnItsScreenWithTransparency) {
    const std::vector<GifColorType> palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {9, 9, 9}};
    // A 2 x 2 frame at (1, 1) of a 4 x 3 screen; index 3 is transparent. A second frame covers
    // everything in blue and must not show.
    const Bytes gif = test::encode_gif(
        4, 3, palette, {{1, 1, 2, 2, {1, 3, 2, 1}, 3}, {0, 0, 4, 3, Bytes(12, 2), -1}});
    auto r = decode(gif);
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->width, 4u);
    ASSERT_EQ(r->height, 3u);
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255}, clear[4] = {0, 0, 0, 0};
    const uint8_t* want[3][4] = {
        {clear, clear, clear, clear}, {clear, red, clear, clear}, {clear, blue, red, clear}};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_TRUE(std::equal(want[y][x], want[y][x] + 4, r->pixel(x, y))) << x << "," << y;
}

TEST(PictureImport, AnimatedWebpGivesItsFirstFrame) {
    const RgbaImage first = test::distinct_image(8, 6), second = test::block_image(8, 6);
    auto r = decode(test::encode_webp_animation({first, second}));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->pixels, first.pixels);
}

TEST(PictureImport, HeicAndAvifDecodeAndKeepTheirOwnTurn) {
    TempDir dir;
    const RgbaImage img = test::block_image(64, 48);
    for (bool av1 : {false, true}) {
        auto r = load_heif_bytes(test::encode_heif(dir / "h.heif", img, av1));
        ASSERT_TRUE(r.ok()) << av1 << ": " << r.error().message;
        expect_block_centres(*r, img, 10, av1 ? "avif" : "heic");
        // Stored turned clockwise by the container: libheif turns it once, and only once.
        auto turned = load_heif_bytes(
            test::encode_heif(dir / "h.heif", img, av1, heif_orientation_rotate_90_cw));
        ASSERT_TRUE(turned.ok()) << turned.error().message;
        expect_block_centres(*turned, turned_by_hand(img, 6), 10, av1 ? "avif 6" : "heic 6");
    }
}

// A camera's HEIC often says its turn only in EXIF: applied when the container has no turn of its
// own, and never on top of one.
TEST(PictureImport, HeicExifOrientationTurnsItOnce) {
    TempDir dir;
    const RgbaImage img = test::block_image(64, 48);
    const struct {
        heif_orientation container;
        uint16_t exif;
        uint16_t want;
    } cases[] = {
        {heif_orientation_normal, 6, 6},
        {heif_orientation_normal, 3, 3},
        {heif_orientation_normal, 2, 2},
        {heif_orientation_rotate_90_cw, 3, 6},
        {heif_orientation_flip_horizontally, 6, 2},
    };
    for (const auto& c : cases) {
        for (const bool big_endian : {false, true}) {
            const std::string what = "container " + std::to_string(int(c.container)) + ", exif " +
                                     std::to_string(c.exif) + (big_endian ? " MM" : " II");
            auto r = load_heif_bytes(
                test::encode_heif(dir / "h.heic", img, false, c.container,
                                  test::exif_block(c.exif, big_endian, big_endian)));
            ASSERT_TRUE(r.ok()) << what << ": " << r.error().message;
            expect_block_centres(*r, turned_by_hand(img, c.want), 10, what.c_str());
        }
    }
}

// ---- EXIF orientation ----------------------------------------------------------------------

TEST(PictureImport, EveryOrientationComesBackUpright) {
    TempDir dir;
    const RgbaImage stored = test::distinct_image(5, 3);
    for (uint16_t o = 1; o <= 8; ++o) {
        const RgbaImage want = turned_by_hand(stored, o);
        const struct {
            const char* name;
            Bytes bytes;
        } cases[] = {
            {"png eXIf", test::encode_png_rgba(stored, test::exif_block(o, true))},
            {"webp EXIF", test::encode_webp(stored, test::exif_block(o))},
            {"tiff tag", test::encode_tiff(dir / "o.tif", stored, o)},
        };
        for (const auto& c : cases) {
            auto r = decode(c.bytes);
            ASSERT_TRUE(r.ok()) << c.name << " " << o << ": " << r.error().message;
            EXPECT_EQ(r->width, want.width) << c.name << " " << o;
            EXPECT_EQ(r->pixels, want.pixels) << c.name << " " << o;
        }
        // JPEG is lossy: the same stored picture without EXIF, turned by hand, is the reference.
        const RgbaImage big = test::block_image(48, 32);
        auto plain = decode(test::encode_jpeg(big));
        auto tagged = decode(test::encode_jpeg(big, test::exif_block(o, o % 2 == 0)));
        ASSERT_TRUE(plain.ok() && tagged.ok());
        EXPECT_EQ(tagged->pixels, turned_by_hand(*plain, o).pixels) << "jpeg " << o;
    }
}

TEST(PictureImport, OrientationSixTurnsClockwise) {
    // Stored a b c / d e f; turned clockwise it reads d a / e b / f c.
    RgbaImage s = RgbaImage::blank(3, 2);
    for (uint32_t i = 0; i < 6; ++i)
        s.pixel(i % 3, i / 3)[0] = uint8_t('a' + i), s.pixel(i % 3, i / 3)[3] = 255;
    auto r = decode(test::encode_png_rgba(s, test::exif_block(6)));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->width, 2u);
    std::string order;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 2; ++x) order += char(r->pixel(x, y)[0]);
    EXPECT_EQ(order, "daebfc");
}

TEST(ExifOrientation, ReadsOnlyWhatIsThereAndInBounds) {
    Bytes truncated_entry = test::exif_block(6);
    truncated_entry.resize(18);
    Bytes far_ifd = test::exif_block(6);
    far_ifd[4] = 0xF0, far_ifd[7] = 0x7F;  // the directory offset points far past the end
    Bytes long_type = test::exif_block(6);
    long_type[12] = 4;  // LONG, not SHORT
    const struct {
        const char* what;
        Bytes exif;
        uint16_t want;
    } cases[] = {
        {"little endian", test::exif_block(8), 8},
        {"big endian", test::exif_block(3, true), 3},
        {"Exif prefix", test::exif_block(5, false, true), 5},
        {"value 9", test::exif_block(9), 1},
        {"value 0", test::exif_block(0), 1},
        {"truncated entry", truncated_entry, 1},
        {"directory out of bounds", far_ifd, 1},
        {"wrong type", long_type, 1},
        {"empty", {}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(exif_orientation(c.exif), c.want) << c.what;
}

// ---- BMP, DIB and ICO by hand ----------------------------------------------------------------

struct Le {
    Bytes b;
    Le& u8(uint8_t v) { return b.push_back(v), *this; }
    Le& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Le& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Le& raw(const Bytes& r) { return b.insert(b.end(), r.begin(), r.end()), *this; }
};

Bytes info_header(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0,
                  uint32_t colours = 0) {
    return Le{}
        .u32(40)
        .u32(uint32_t(w))
        .u32(uint32_t(h))
        .u16(1)
        .u16(bpp)
        .u32(compression)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(colours)
        .u32(0)
        .b;
}

// A BMP file around a DIB whose pixels start `pixels_at` bytes into it.
Bytes bmp_file(const Bytes& dib, uint32_t pixels_at) {
    return Le{}
        .u8('B')
        .u8('M')
        .u32(uint32_t(14 + dib.size()))
        .u32(0)
        .u32(14 + pixels_at)
        .raw(dib)
        .b;
}

// A BGRA colour table of the given RGB colours.
Bytes table(std::initializer_list<std::array<uint8_t, 3>> colours) {
    Le t;
    for (auto c : colours) t.u8(c[2]).u8(c[1]).u8(c[0]).u8(0);
    return t.b;
}

RgbaImage from_rows(uint32_t w, uint32_t h, const Bytes& rgba) {
    return RgbaImage{w, h, picture_bytes(rgba)};
}

TEST(Bmp, Layouts) {
    constexpr uint8_t R[4] = {255, 0, 0, 255}, G[4] = {0, 255, 0, 255}, B[4] = {0, 0, 255, 255};
    const auto rgba = [](std::initializer_list<const uint8_t*> px) {
        Bytes b;
        for (const uint8_t* p : px) b.insert(b.end(), p, p + 4);
        return b;
    };
    const Bytes pal = table({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    // 8-bit, 3 x 2, bottom-up: the stored first row is the picture's last. Rows pad to 4 bytes.
    const Bytes paletted = bmp_file(
        Le{}.raw(info_header(3, 2, 8, 0, 3)).raw(pal).raw({2, 1, 0, 0}).raw({0, 1, 2, 0}).b,
        40 + 12);
    // 4-bit: two pixels a byte.
    const Bytes four_bit =
        bmp_file(Le{}.raw(info_header(3, 1, 4, 0, 3)).raw(pal).raw({0x12, 0x00, 0, 0}).b, 40 + 12);
    // 24-bit top-down (negative height): BGR triples.
    const Bytes top_down = bmp_file(Le{}.raw(info_header(2, -2, 24))
                                        .raw({0, 0, 255, 0, 255, 0, 0, 0})
                                        .raw({255, 0, 0, 0, 0, 255, 0, 0})
                                        .b,
                                    40);
    // 16-bit 5-6-5 by bit fields after a 40-byte header.
    const Bytes bitfields = bmp_file(Le{}.raw(info_header(2, 1, 16, 3))
                                         .u32(0xF800)
                                         .u32(0x07E0)
                                         .u32(0x001F)
                                         .u16(0xF800)
                                         .u16(0x001F)
                                         .b,
                                     40 + 12);
    // RLE8: a run of two 1s, an absolute stretch 0 2 0 (padded), end of line; then end of picture.
    const Bytes rle = bmp_file(
        Le{}.raw(info_header(5, 2, 8, 1, 3)).raw(pal).raw({2, 1, 0, 3, 0, 2, 0, 0, 0, 0, 0, 1}).b,
        40 + 12);
    const uint8_t clear[4] = {0, 0, 0, 0};
    const struct {
        const char* what;
        Bytes bytes;
        RgbaImage want;
    } cases[] = {
        {"paletted", paletted, from_rows(3, 2, rgba({R, G, B, B, G, R}))},
        {"4-bit", four_bit, from_rows(3, 1, rgba({G, B, R}))},
        {"top-down", top_down, from_rows(2, 2, rgba({R, G, B, R}))},
        {"bit fields", bitfields, from_rows(2, 1, rgba({R, B}))},
        {"rle8", rle, from_rows(5, 2, rgba({clear, clear, clear, clear, clear, G, G, R, B, R}))},
    };
    for (const auto& c : cases) {
        auto r = decode(c.bytes);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message;
        EXPECT_EQ(r->width, c.want.width) << c.what;
        EXPECT_EQ(r->pixels, c.want.pixels) << c.what;
    }
}

TEST(Bmp, DamagedHeadersAreRefusedBeforeAllocating) {
    const Bytes row = {1, 2, 3, 0};
    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"INT32_MIN height", bmp_file(Le{}.raw(info_header(1, INT32_MIN, 24)).raw(row).b, 40),
         "invalid BMP dimensions"},
        {"zero width", bmp_file(Le{}.raw(info_header(0, 1, 24)).raw(row).b, 40),
         "invalid BMP dimensions"},
        {"huge", bmp_file(Le{}.raw(info_header(100000, 100000, 24)).raw(row).b, 40),
         "Memory limit exceeded"},
        {"pixels cut short", bmp_file(Le{}.raw(info_header(4, 4, 24)).raw(row).b, 40),
         "BMP pixel data truncated"},
        {"colour table cut short", bmp_file(Le{}.raw(info_header(1, 1, 8, 0, 200)).b, 40),
         "BMP colour table truncated"},
        {"pixel offset inside the file header", Le{}.u8('B').u8('M').u32(0).u32(0).u32(3).b,
         "invalid BMP pixel offset"},
        {"odd depth", bmp_file(Le{}.raw(info_header(1, 1, 7)).raw(row).b, 40),
         "unsupported BMP bit depth"},
        {"embedded JPEG", bmp_file(Le{}.raw(info_header(1, 1, 24, 4)).raw(row).b, 40),
         "unsupported BMP compression"},
        {"header size", bmp_file(Le{}.u32(20).raw(Bytes(16, 0)).b, 20),
         "unsupported BMP header size"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(decode(c.bytes)), c.message) << c.what;
}

TEST(Dib, ClipboardBitmapReadsWithoutFileHeader) {
    // 32-bit with a version 4 header's alpha mask: the alpha is kept.
    Le dib;
    dib.u32(108).u32(2).u32(1).u16(1).u16(32).u32(3).u32(0).u32(0).u32(0).u32(0).u32(0);
    dib.u32(0x00FF0000).u32(0x0000FF00).u32(0x000000FF).u32(0xFF000000);
    dib.raw(Bytes(108 - 56, 0));
    dib.raw({30, 20, 10, 128, 3, 2, 1, 255});
    auto r = decode_dib(dib.b, PICTURE_MEMORY_LIMIT);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->pixels, (Bytes{10, 20, 30, 128, 1, 2, 3, 255}));
}

// An icon DIB entry: height doubled, colour rows, then the AND mask rows (4-byte padded).
Bytes icon_dib(uint32_t w, uint32_t h, uint16_t bpp, const Bytes& colours, const Bytes& rows,
               const Bytes& mask) {
    return Le{}
        .raw(info_header(int32_t(w), int32_t(h * 2), bpp, 0, uint32_t(colours.size() / 4)))
        .raw(colours)
        .raw(rows)
        .raw(mask)
        .b;
}

Bytes ico_file(const std::vector<std::pair<std::array<uint8_t, 2>, Bytes>>& entries,
               uint16_t bpp = 32) {
    Le f;
    f.u16(0).u16(1).u16(uint16_t(entries.size()));
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (const auto& [size, data] : entries) {
        f.u8(size[0])
            .u8(size[1])
            .u8(0)
            .u8(0)
            .u16(1)
            .u16(bpp)
            .u32(uint32_t(data.size()))
            .u32(offset);
        offset += uint32_t(data.size());
    }
    for (const auto& e : entries) f.raw(e.second);
    return f.b;
}

TEST(Ico, TheLargestEntryAndItsMask) {
    // A 2 x 2 8-bit entry whose AND mask clears the top-left pixel (mask rows are bottom-up), and
    // a 256 x 256 PNG entry (size bytes 0): the PNG is the largest.
    const Bytes small = icon_dib(2, 2, 8, table({{255, 0, 0}, {0, 0, 255}}),
                                 {1, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0x80, 0, 0, 0});
    const RgbaImage big = test::distinct_image(256, 256);
    auto r = decode(ico_file({{{2, 2}, small}, {{0, 0}, test::encode_png_rgba(big)}}));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->pixels, big.pixels);

    auto alone = decode(ico_file({{{2, 2}, small}}, 8));
    ASSERT_TRUE(alone.ok()) << alone.error().message;
    EXPECT_EQ(alone->pixels, (Bytes{255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}));

    // 32-bit entries keep their own alpha and ignore the mask.
    const Bytes alpha = icon_dib(1, 1, 32, {}, {30, 20, 10, 77}, {0x80, 0, 0, 0});
    auto a = decode(ico_file({{{1, 1}, alpha}}));
    ASSERT_TRUE(a.ok()) << a.error().message;
    EXPECT_EQ(a->pixels, (Bytes{10, 20, 30, 77}));

    EXPECT_EQ(error_of(decode(Le{}.u16(0).u16(1).u16(0).b)), "ICO has no pictures");
    Bytes out_of_bounds = ico_file({{{1, 1}, alpha}});
    out_of_bounds[18] = 0xFF;  // the entry's offset far past the end
    EXPECT_EQ(error_of(decode(out_of_bounds)), "ICO picture out of bounds");
}

// ---- hostile input -------------------------------------------------------------------------

// Headers that claim pictures past the memory limit fail on the header, before any allocation.
TEST(PictureImport, HugeDeclaredSizesHitTheMemoryLimit) {
    Bytes jpeg = test::encode_jpeg(test::block_image(16, 16));
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: height, then width
            jpeg[i + 5] = jpeg[i + 7] = 0xF0;          // 61440 x 61440, within libjpeg's own bound
            jpeg[i + 6] = jpeg[i + 8] = 0;
            break;
        }
    }
    Bytes gif = test::encode_gif(4, 4, {{0, 0, 0}, {1, 1, 1}}, {{0, 0, 4, 4, Bytes(16, 1), -1}});
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // logical screen 65535 x 65535
    Bytes png = test::encode_png_rgba(test::distinct_image(1, 1));
    png[18] = 0x7F;  // width 2^23 (the header's CRC no longer holds: either error will do)
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {{"jpeg", jpeg}, {"gif", gif}};
    for (const auto& c : cases)
        EXPECT_EQ(error_of(decode(c.bytes)), "Memory limit exceeded") << c.what;
    EXPECT_FALSE(decode(png).ok());
}

// The size read from a file's first bytes, before the rest is read, is the size its decoder finds.
TEST(PictureImport, DeclaredSizesAreTheDecodedSizes) {
    const RgbaImage img = test::distinct_image(37, 21);
    uint8_t* lossy = nullptr;
    const size_t lossy_len = WebPEncodeRGBA(img.pixels.data(), 37, 21, 37 * 4, 80, &lossy);
    const Bytes lossy_webp(lossy, lossy + lossy_len);
    WebPFree(lossy);
    const struct {
        const char* what;
        PictureFormat format;
        Bytes bytes;
    } cases[] = {
        {"png", PictureFormat::Png, test::encode_png_rgba(img)},
        {"jpeg with exif", PictureFormat::Jpeg, test::encode_jpeg(img, test::exif_block(1))},
        {"progressive jpeg", PictureFormat::Jpeg, progressive_jpeg(37, 21)},
        {"gif", PictureFormat::Gif,
         test::encode_gif(37, 21, {{0, 0, 0}, {1, 1, 1}}, {{0, 0, 37, 21, Bytes(37 * 21, 1), -1}})},
        {"lossless webp", PictureFormat::WebP, test::encode_webp(img)},
        {"webp with exif", PictureFormat::WebP, test::encode_webp(img, test::exif_block(1))},
        {"lossy webp", PictureFormat::WebP, lossy_webp},
        {"bmp", PictureFormat::Bmp,
         bmp_file(Le{}.raw(info_header(37, -21, 32)).raw(Bytes(37 * 21 * 4, 9)).b, 40)},
    };
    for (const auto& c : cases) {
        const std::optional<DeclaredSize> size = declared_picture_size(c.format, c.bytes);
        ASSERT_TRUE(size) << c.what;
        EXPECT_EQ(size->width, 37u) << c.what;
        EXPECT_EQ(size->height, 21u) << c.what;
        auto decoded = decode(c.bytes);
        ASSERT_TRUE(decoded.ok()) << c.what << ": " << decoded.error().message;
        EXPECT_EQ(decoded->width, 37u) << c.what;
    }
}

// The TIFF directory's width and length tags set to 60000: refused before libtiff reads a strip.
TEST(PictureImport, HugeTiffIsRefusedFromItsTags) {
    TempDir dir;
    Bytes tiff = test::encode_tiff(dir / "t.tif", test::distinct_image(4, 4));
    const auto u16 = [&](size_t at) { return uint16_t(tiff[at] | tiff[at + 1] << 8); };
    const size_t ifd = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | size_t(tiff[7]) << 24;
    for (size_t i = 0; i < u16(ifd); ++i) {
        const size_t e = ifd + 2 + 12 * i;
        if (u16(e) == 256 || u16(e) == 257) tiff[e + 8] = 0x60, tiff[e + 9] = 0xEA;  // 60000
    }
    EXPECT_EQ(error_of(decode(tiff)), "Memory limit exceeded");
}

// HEIF headers are checked before decoding: past the 512 MiB limit (or 4 GiB, whatever the
// limit) the error names the picture's size.
TEST(PictureImport, HugeHeifIsRefusedBeforeDecoding) {
    TempDir dir;
    const Bytes heic = test::encode_heif(dir / "h.heic", test::block_image(64, 64), false);
    const struct {
        uint32_t side;
        uint64_t limit;
        const char* text;
    } cases[] = {
        {60000, PICTURE_MEMORY_LIMIT,
         "Memory limit exceeded: a picture of 60000 × 60000 pixels needs 13733 MiB, more than "
         "the limit of 512 MiB"},
        {12000, PICTURE_MEMORY_LIMIT,
         "Memory limit exceeded: a picture of 12000 × 12000 pixels needs 550 MiB, more than "
         "the limit of 512 MiB"},
        {40000, uint64_t{8} << 30,
         "Memory limit exceeded: a picture of 40000 × 40000 pixels needs 6104 MiB, more than "
         "the limit of 4095 MiB"},
    };
    for (const auto& c : cases) {
        Bytes b = heic;
        for (size_t i = 0; i + 16 <= b.size(); ++i) {
            if (std::memcmp(&b[i], "ispe", 4) != 0) continue;
            for (size_t k = 0; k < 4; ++k) {
                b[i + 8 + k] = uint8_t(c.side >> (24 - 8 * k));
                b[i + 12 + k] = uint8_t(c.side >> (24 - 8 * k));
            }
        }
        auto r = load_heif_bytes(b, c.limit);
        ASSERT_FALSE(r.ok()) << c.side;
        EXPECT_EQ(r.error().text(), c.text);
    }
}

// ISO boxes, for HEIF containers built by hand.
Bytes iso_box(std::string_view type, const Bytes& content, int version = -1) {
    Bytes b(4, 0);
    b.insert(b.end(), type.begin(), type.end());
    if (version >= 0) b.insert(b.end(), {uint8_t(version), 0, 0, 0});
    b.insert(b.end(), content.begin(), content.end());
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(b.size() >> (24 - 8 * i));
    return b;
}

Bytes be16_bytes(uint32_t v) {
    return {uint8_t(v >> 8), uint8_t(v)};
}

struct HeifItem {
    uint16_t id;
    std::string_view type;
    Bytes data;                    // in "idat"
    std::vector<uint16_t> inputs;  // "dimg" references
};

// A HEIF container of these items, the first one primary; their data in "idat".
Bytes heif_of(const std::vector<HeifItem>& items) {
    Bytes infe, iloc = {0x44, 0x00}, idat, iref;
    iloc.insert(iloc.end(), {0, uint8_t(items.size())});
    for (const HeifItem& it : items) {
        Bytes e = be16_bytes(it.id);
        e.insert(e.end(), {0, 0});
        e.insert(e.end(), it.type.begin(), it.type.end());
        const Bytes entry = iso_box("infe", e, 2);
        infe.insert(infe.end(), entry.begin(), entry.end());
        const Bytes at = {0, 0, uint8_t(idat.size() >> 8), uint8_t(idat.size())};
        const Bytes length = {0, 0, 0, uint8_t(it.data.size())};
        for (const Bytes& part : {be16_bytes(it.id), Bytes{0, 1, 0, 0, 0, 1}, at, length})
            iloc.insert(iloc.end(), part.begin(), part.end());
        idat.insert(idat.end(), it.data.begin(), it.data.end());
        if (it.inputs.empty()) continue;
        Bytes ref = be16_bytes(it.id);
        const Bytes count = be16_bytes(uint32_t(it.inputs.size()));
        ref.insert(ref.end(), count.begin(), count.end());
        for (uint16_t in : it.inputs) {
            const Bytes to = be16_bytes(in);
            ref.insert(ref.end(), to.begin(), to.end());
        }
        const Bytes dimg = iso_box("dimg", ref);
        iref.insert(iref.end(), dimg.begin(), dimg.end());
    }
    Bytes iinf = be16_bytes(uint32_t(items.size()));
    iinf.insert(iinf.end(), infe.begin(), infe.end());
    Bytes meta;
    for (const Bytes& part :
         {iso_box("pitm", be16_bytes(items[0].id), 0), iso_box("iinf", iinf, 0),
          iso_box("iloc", iloc, 1), iso_box("idat", idat), iso_box("iref", iref, 0)})
        meta.insert(meta.end(), part.begin(), part.end());
    Bytes file = iso_box("ftyp", Bytes{'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'});
    const Bytes m = iso_box("meta", meta, 0);
    file.insert(file.end(), m.begin(), m.end());
    return file;
}

Bytes grid_data(uint16_t w, uint16_t h) {
    return {0, 0, 0, 0, uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)};
}

Bytes overlay_data(uint16_t w, uint16_t h) {
    Bytes d(10, 0);
    d.insert(d.end(), {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)});
    return d;
}

TEST(HeifDerived, CanvasesAreCountedForEveryUse) {
    // A 100 x 100 grid of three cells, each one 300 x 200 overlay.
    const Bytes three = heif_of({{1, "grid", grid_data(100, 100), {2, 2, 2}},
                                 {2, "iovl", overlay_data(300, 200), {3}},
                                 {3, "hvc1", {}, {}}});
    EXPECT_EQ(heif_derived_pixels(three).value(), 100u * 100 + 3u * 300 * 200);
    EXPECT_EQ(heif_derived_pixels(heif_of({{7, "hvc1", {}, {}}})).value(), 0u);
    const Bytes loop =
        heif_of({{1, "grid", grid_data(1, 1), {2}}, {2, "iovl", overlay_data(1, 1), {1}}});
    EXPECT_EQ(heif_derived_pixels(loop).error().message, "HEIF picture built from itself");
    // Made of an item that is not there, or of one that is no picture: libheif 1.15 would stop
    // the program on either.
    for (const Bytes& missing : {heif_of({{1, "grid", grid_data(1, 1), {9}}}),
                                 heif_of({{1, "grid", grid_data(1, 1), {2}}, {2, "Exif", {}, {}}})})
        EXPECT_EQ(heif_derived_pixels(missing).error().message,
                  "HEIF picture built from a picture that is not there");
}

TEST(HeifDerived, AGridOfAMissingPictureIsRefusedBeforeDecoding) {
    // Found by fuzzing: libheif fails an assertion on each and ends the program. The second one
    // differs from the first in the size of its reference box, which libheif does not read: it
    // reads the references that the box holds up to the end of the "iref" box around it.
    for (const char* name :
         {"grid-of-a-missing-picture.heic", "reference-list-longer-than-its-box.heic"}) {
        std::ifstream in(std::string(IVELORN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
        const Bytes heic((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(heic.size(), 522u) << name;
        auto r = load_heif_bytes(heic);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error().message, HEIF_UNREADABLE) << name;
        EXPECT_EQ(r.error().causes.at(0), "HEIF picture built from a picture that is not there")
            << name;
    }
}

TEST(HeifDerived, OverlayCanvasesPastTheLimitAreRefusedBeforeDecoding) {
    // Found by fuzzing, each a few hundred bytes: a picture whose coded tile is read as an overlay
    // of 25408 x 63504 pixels, which libheif would fill (27 s, 4.7 GB); one of 65535 x 65535
    // named through references that run past their box (65 s and 12.5 GB, then a crash); one
    // whose sides stand where they are after the one-byte flags field (20 s, 4.7 GB); the same
    // followed by a second, broken "meta" box (37 s, 4.7 GB).
    for (const char* name :
         {"overlay-canvas-1.6-gigapixels.heic", "overlay-canvas-4.3-gigapixels.heic",
          "overlay-canvas-read-past-one-byte-flags.heic", "overlay-then-a-second-meta-box.heic"}) {
        std::ifstream in(std::string(IVELORN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
        const Bytes heic((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(heic.size(), 500u) << name;
        EXPECT_EQ(error_of(load_heif_bytes(heic)), "Memory limit exceeded") << name;
    }
}

// A coded picture of 8192 x 8192 in a container that says 64 x 64: libheif decodes all of it
// (over 400 MB, several seconds, and the picture is then refused). In its child process it may
// hold no more than a 64 x 64 picture needs, and is stopped early.
TEST(PictureImport, HeifCodedLargerThanItsSizeIsStoppedEarly) {
    std::ifstream in(std::string(IVELORN_TEST_DATA_DIR) + "/coded-8192-named-64.heic",
                     std::ios::binary);
    const Bytes heic((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(heic.size(), 10000u);
    auto r = load_heif_bytes(heic);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "Memory limit exceeded: libheif needed more memory than a picture of its size may "
              "take");
}

// Every prefix-cut and a sweep of single bit flips of each format's fixture: each gives a picture
// or an error, never a crash, and in bounded time (the sanitizer build checks the memory).
TEST(PictureImport, TruncatedAndBitFlippedFilesFailCleanly) {
    TempDir dir;
    const RgbaImage img = test::distinct_image(16, 12, false);
    const std::vector<std::pair<const char*, Bytes>> fixtures = {
        {"png", test::encode_png_rgba(img, test::exif_block(6))},
        {"jpeg", test::encode_jpeg(img, test::exif_block(3))},
        {"gif", test::encode_gif(4, 3, {{0, 0, 0}, {255, 0, 0}}, {{0, 0, 4, 3, Bytes(12, 1), 0}})},
        {"webp", test::encode_webp(img, test::exif_block(8))},
        {"tiff", test::encode_tiff(dir / "t.tif", img, 5)},
        {"bmp", bmp_file(Le{}.raw(info_header(3, 2, 8, 1, 2))
                             .raw(table({{1, 2, 3}, {4, 5, 6}}))
                             .raw({2, 1, 0, 3, 0, 1, 0, 0, 0, 0, 0, 1})
                             .b,
                         48)},
        {"ico", ico_file({{{1, 1}, icon_dib(1, 1, 32, {}, {1, 2, 3, 4}, {0, 0, 0, 0})}})},
    };
    for (const auto& [name, bytes] : fixtures) {
        ASSERT_TRUE(decode(bytes).ok()) << name << ": " << decode(bytes).error().message;
        const size_t step = std::max<size_t>(1, bytes.size() / 64);
        for (size_t n = 0; n < bytes.size(); n += step) {
            auto r = decode(Bytes(bytes.begin(), bytes.begin() + long(n)));
            if (!r.ok()) {
                EXPECT_FALSE(r.error().message.empty()) << name << " cut at " << n;
            }
        }
        for (size_t i = 0; i < bytes.size(); i += step) {
            Bytes flipped = bytes;
            flipped[i] ^= uint8_t(1u << (i % 8));
            auto r = decode(flipped);
            if (!r.ok()) {
                EXPECT_FALSE(r.error().message.empty()) << name << " flip at " << i;
            }
        }
    }
    const Bytes heic = test::encode_heif(dir / "h.heic", test::block_image(64, 64), false);
    for (size_t n : {size_t{0}, size_t{12}, size_t{40}, heic.size() / 2, heic.size() - 1}) {
        auto r = load_heif_bytes(Bytes(heic.begin(), heic.begin() + long(n)));
        EXPECT_FALSE(r.ok()) << n;
    }
}

TEST(PictureImport, TooManyProgressiveScansAreRefused) {
    // A progressive JPEG whose first scan (a DC scan, which decodes alike however often it comes)
    // is repeated with its Huffman tables far past any real file's scan count.
    const Bytes plain = progressive_jpeg(8, 8);
    ASSERT_TRUE(decode(plain).ok());
    size_t at = 2, tables = 0;
    while (plain[at + 1] != 0xDA) {
        if (plain[at + 1] != 0xC4) tables = 0;
        if (plain[at + 1] == 0xC4 && tables == 0) tables = at;
        at += 2 + size_t(plain[at + 2] << 8 | plain[at + 3]);
    }
    size_t end = at + 2 + size_t(plain[at + 2] << 8 | plain[at + 3]);
    while (!(plain[end] == 0xFF && plain[end + 1] != 0 && (plain[end + 1] & 0xF8) != 0xD0)) ++end;
    const Bytes scan(plain.begin() + long(tables), plain.begin() + long(end));
    Bytes many(plain.begin(), plain.end() - 2);
    for (int i = 0; i < JPEG_SCAN_LIMIT; ++i) many.insert(many.end(), scan.begin(), scan.end());
    many.insert(many.end(), {0xFF, 0xD9});
    EXPECT_EQ(error_of(decode(many)), "JPEG has more than 500 scans");
}

// A greyscale progressive JPEG of side x side (side at least 1024) made of `scans` AC refinement
// scans alone, each ending every block at once with end-of-band runs: a few bytes a scan, yet
// each scan walks all 63 coefficients of every block of the picture.
Bytes refinement_scans_jpeg(uint16_t side, int scans) {
    Bytes out = {0xFF, 0xD8};
    const auto segment = [&](uint8_t marker, const Bytes& payload) {
        const size_t n = payload.size() + 2;
        out.insert(out.end(), {0xFF, marker, uint8_t(n >> 8), uint8_t(n)});
        out.insert(out.end(), payload.begin(), payload.end());
    };
    Bytes quant(65, 1);
    quant[0] = 0;
    segment(0xDB, quant);
    const uint8_t hi = uint8_t(side >> 8), lo = uint8_t(side);
    segment(0xC2, {8, hi, lo, hi, lo, 1, 1, 0x11, 0});
    // One AC code of one bit, for the symbol of runs of 16384 to 32767 blocks (14 extra bits).
    Bytes huffman(17, 0);
    huffman[0] = 0x10, huffman[1] = 1;
    huffman.push_back(0xE0);
    segment(0xC4, huffman);
    const uint32_t blocks = uint32_t(side / 8) * uint32_t(side / 8);
    const uint32_t runs = (blocks + 32766) / 32767;
    std::vector<bool> bits;
    for (uint32_t i = 0; i < runs; ++i) {
        const uint32_t run = blocks / runs + (i < blocks % runs ? 1 : 0);
        bits.push_back(false);
        for (int b = 13; b >= 0; --b) bits.push_back((run - 16384) >> b & 1);
    }
    while (bits.size() % 8) bits.push_back(true);
    Bytes data;
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | bits[i + b]);
        data.push_back(byte);
        if (byte == 0xFF) data.push_back(0);
    }
    for (int i = 0; i < scans; ++i) {
        segment(0xDA, {1, 1, 0x00, 1, 63, 0x10});
        out.insert(out.end(), data.begin(), data.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(PictureImport, ScansThatWalkThePictureTooOftenAreRefused) {
    // Forty refinement scans of a 2048 x 2048 picture: far under the scan count limit, yet forty
    // walks over every coefficient, where libjpeg's own progression makes about three.
    EXPECT_EQ(error_of(decode(refinement_scans_jpeg(2048, 40))),
              "JPEG has too many scans for its size");
    // A few are fine, as is a real progressive picture of the same size.
    EXPECT_TRUE(decode(refinement_scans_jpeg(2048, 4)).ok());
    auto real = decode(progressive_jpeg(2048, 2048));
    ASSERT_TRUE(real.ok()) << real.error().message;
    EXPECT_EQ(real->width, 2048u);
}

// A JPEG cut off within its scan data that still ends with the end-of-image marker: libjpeg
// fills the rest grey with only a warning, which is taken as the error it is.
TEST(PictureImport, CutOffJpegEndingWithItsEndMarkerIsRefused) {
    for (const bool progressive : {false, true}) {
        const Bytes whole =
            test::encode_jpeg(test::distinct_image(64, 48), std::nullopt, 95, progressive);
        ASSERT_TRUE(decode(whole).ok());
        // Cut in the last scan's data, where every file still has one to cut.
        Bytes cut(whole.begin(), whole.end() - long(whole.size() / 8));
        cut.insert(cut.end(), {0xFF, 0xD9});
        EXPECT_EQ(error_of(decode(cut)), "Corrupt JPEG data: premature end of data segment")
            << progressive;
    }
}

// A flat grey JPEG of side x side as libjpeg writes it: each block takes the fewest bits it can.
Bytes flat_jpeg(uint32_t side, bool progressive) {
    RgbaImage grey = RgbaImage::blank(side, side);
    std::fill(grey.pixels.begin(), grey.pixels.end(), uint8_t(128));
    return test::encode_jpeg(grey, std::nullopt, 75, progressive);
}

// The frame header's sides set to `side`.
Bytes with_sides(Bytes jpeg, uint16_t side) {
    for (size_t i = 2; i + 9 < jpeg.size(); i += 2 + size_t(jpeg[i + 2] << 8 | jpeg[i + 3])) {
        if (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2) continue;
        jpeg[i + 5] = jpeg[i + 7] = uint8_t(side >> 8);
        jpeg[i + 6] = jpeg[i + 8] = uint8_t(side);
        break;
    }
    return jpeg;
}

// Every block of a Huffman-coded first scan takes a bit at least: a few kilobytes cannot hold a
// picture of 8192 x 8192, and are refused before its memory is taken. A genuine picture, as flat
// as pictures come, always holds its bits.
TEST(PictureImport, JpegTooShortForItsSizeIsRefusedBeforeDecoding) {
    for (const bool progressive : {false, true}) {
        const Bytes genuine = flat_jpeg(2048, progressive);
        auto r = decode(genuine);
        ASSERT_TRUE(r.ok()) << progressive << ": " << r.error().message;
        EXPECT_EQ(r->width, 2048u);
        EXPECT_EQ(error_of(decode(with_sides(genuine, 8192))),
                  "JPEG data too short for 8192 × 8192 pixels")
            << progressive;
    }
}

// A PNG by hand: its header, `data` as its one IDAT chunk, its end.
Bytes png_by_hand(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, bool interlaced,
                  const Bytes& data) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto chunk = [&](const char* type, const Bytes& body) {
        const uint32_t n = uint32_t(body.size());
        png.insert(png.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        const size_t at = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        const uint32_t crc = uint32_t(::crc32(0, png.data() + at, uInt(png.size() - at)));
        png.insert(png.end(),
                   {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    chunk("IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                   uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), depth, colour,
                   0, 0, uint8_t(interlaced)});
    chunk("IDAT", data);
    chunk("IEND", {});
    return png;
}

// Deflate makes at most 1032 bytes of one: image data shorter than the rows of its picture
// over 1032 is refused before the picture's memory is taken. A black one-bit picture packed by
// zlib at its best (1028 to 1) still opens.
TEST(PictureImport, PngDataTooShortForItsSizeIsRefusedBeforeDecoding) {
    constexpr uint32_t SIDE = 4096;
    for (const bool interlaced : {false, true}) {
        // The rows of the one pass, or of Adam7's seven: a filter byte and a bit a pixel.
        const uint32_t passes[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
        size_t rows = size_t{SIDE} * (1 + SIDE / 8);
        if (interlaced) {
            rows = 0;
            for (const auto& [dx, dy] : passes) rows += size_t{SIDE / dy} * (1 + SIDE / dx / 8);
        }
        Bytes data(compressBound(uLong(rows)));
        uLongf n = uLongf(data.size());
        ASSERT_EQ(compress2(data.data(), &n, Bytes(rows, 0).data(), uLong(rows), 9), Z_OK);
        data.resize(n);
        auto r = decode(png_by_hand(SIDE, SIDE, 1, 0, interlaced, data));
        ASSERT_TRUE(r.ok()) << interlaced << ": " << r.error().message;
        EXPECT_EQ(r->pixel(SIDE - 1, SIDE - 1)[3], 255);
        data.resize(data.size() / 2);
        EXPECT_EQ(error_of(decode(png_by_hand(SIDE, SIDE, 1, 0, interlaced, data))),
                  "image data too short for 4096 × 4096 pixels")
            << interlaced;
    }
}

// A WebP animation of one frame of `frame` placed at (x, y) on a w x h canvas, lossless or lossy.
Bytes webp_frame_on_canvas(const RgbaImage& frame, int x, int y, int w, int h, bool lossy) {
    uint8_t* out = nullptr;
    const int stride = int(frame.width) * 4;
    const size_t len = lossy ? WebPEncodeRGBA(frame.pixels.data(), int(frame.width),
                                              int(frame.height), stride, 90, &out)
                             : WebPEncodeLosslessRGBA(frame.pixels.data(), int(frame.width),
                                                      int(frame.height), stride, &out);
    const Bytes still(out, out + len);
    WebPFree(out);
    WebPMux* mux = WebPMuxNew();
    WebPMuxFrameInfo info{};
    info.bitstream = {still.data(), still.size()};
    info.x_offset = x, info.y_offset = y;
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_BLEND;
    if (WebPMuxPushFrame(mux, &info, 1) != WEBP_MUX_OK) std::abort();
    WebPMuxAnimParams params{0xFF00FF00, 0};  // a background colour, which decoders leave out
    WebPMuxSetAnimationParams(mux, &params);
    WebPMuxSetCanvasSize(mux, w, h);
    return test::assemble_webp(mux);
}

// The first frame of an animation is decoded straight onto its canvas: the pixels libwebp's
// animation decoder gives, without its two canvases.
TEST(PictureImport, AnimatedWebpFirstFrameIsWhatLibwebpComposes) {
    const RgbaImage half_clear = test::distinct_image(5, 4, false);
    const struct {
        const char* what;
        Bytes webp;
    } cases[] = {
        {"a frame inside the canvas", webp_frame_on_canvas(half_clear, 4, 2, 13, 9, false)},
        {"a lossy frame with alpha", webp_frame_on_canvas(half_clear, 0, 6, 9, 10, true)},
        {"a frame filling the canvas", webp_frame_on_canvas(half_clear, 0, 0, 5, 4, false)},
    };
    for (const auto& c : cases) {
        const WebPData data{c.webp.data(), c.webp.size()};
        WebPAnimDecoderOptions opts;
        ASSERT_TRUE(WebPAnimDecoderOptionsInit(&opts));
        opts.color_mode = MODE_RGBA;
        WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &opts);
        ASSERT_TRUE(dec) << c.what;
        WebPAnimInfo info{};
        WebPAnimDecoderGetInfo(dec, &info);
        uint8_t* frame = nullptr;
        int timestamp = 0;
        ASSERT_TRUE(WebPAnimDecoderGetNext(dec, &frame, &timestamp)) << c.what;
        const Bytes want(frame, frame + size_t{info.canvas_width} * info.canvas_height * 4);
        WebPAnimDecoderDelete(dec);
        auto r = decode(c.webp);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message;
        EXPECT_EQ(r->width, info.canvas_width) << c.what;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), r->pixels.begin(), r->pixels.end()))
            << c.what;
    }
}

// A two-colour GIF whose screen and first frame are as given, with `lzw` as the frame's data.
Bytes gif_by_hand(uint16_t sw, uint16_t sh, uint16_t fw, uint16_t fh, const Bytes& lzw) {
    Bytes g = {'G',         'I',
               'F',         '8',
               '9',         'a',
               uint8_t(sw), uint8_t(sw >> 8),
               uint8_t(sh), uint8_t(sh >> 8),
               0x80,        0,
               0,           255,
               0,           0,
               0,           0,
               255};
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, uint8_t(fw), uint8_t(fw >> 8), uint8_t(fh),
                       uint8_t(fh >> 8), 0, 2, uint8_t(lzw.size())});
    g.insert(g.end(), lzw.begin(), lzw.end());
    g.insert(g.end(), {0, 0x3B});
    return g;
}

TEST(PictureImport, EmptyPicturesAreRefused) {
    // One red pixel as LZW: clear, index 0, end.
    const Bytes red = {0x44, 0x01};
    ASSERT_TRUE(decode(gif_by_hand(1, 1, 1, 1, red)).ok());
    EXPECT_EQ(error_of(decode(gif_by_hand(2065, 0, 1, 1, red))),
              "the picture is empty (2065 × 0 pixels)");
    EXPECT_EQ(error_of(decode(gif_by_hand(0, 7, 1, 1, red))),
              "the picture is empty (0 × 7 pixels)");
}

TEST(PictureImport, GifFramesAreDecodedOnlyAsFarAsTheScreen) {
    // A 300 x 300 checkerboard frame on a 10 x 10 screen, its data cut after a third: the rows
    // on the screen come early, so the picture is whole.
    Bytes board(300 * 300);
    for (size_t i = 0; i < board.size(); ++i) board[i] = uint8_t((i % 300 + i / 300) % 2);
    const Bytes full =
        test::encode_gif(10, 10, {{0, 0, 0}, {255, 0, 0}}, {{0, 0, 300, 300, board, -1}});
    Bytes cut(full.begin(), full.begin() + long(full.size() / 3));
    auto r = decode(cut);
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->width, 10u);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x) EXPECT_EQ(r->pixel(x, y)[0], (x + y) % 2 ? 255 : 0);
    // A frame whose rows on the screen are each 65535 pixels wide, on an 8-pixel-wide screen:
    // refused before its data is looked at.
    EXPECT_EQ(error_of(decode(gif_by_hand(8, 2100, 65535, 2100, {0x44, 0x01}))),
              "GIF frame is far larger than its screen");
}

// ---- the open road -------------------------------------------------------------------------

TEST(OpenPicture, OneLayerNamedAfterTheStemPaperOnlyUnderOpaquePictures) {
    TempDir dir;
    test::write_file(dir / "photo.final.jpg", test::encode_jpeg(test::block_image(20, 10)));
    RgbaImage holed = test::distinct_image(4, 4);
    holed.pixel(2, 1)[3] = 0;
    test::write_file(dir / ".png", test::encode_png_rgba(holed));
    test::write_file(dir / "bad\xff.png", test::encode_png_rgba(test::distinct_image(2, 2)));
    const struct {
        const char* file;
        const char* layer;
        bool paper;
        uint32_t w, h;
    } cases[] = {
        {"photo.final.jpg", "photo.final", true, 20, 10},
        {".png", ".png", false, 4, 4},
        {"bad\xff.png", "Image", true, 2, 2},
    };
    for (const auto& c : cases) {
        auto doc = open_document(dir / c.file);
        ASSERT_TRUE(doc.ok()) << c.file << ": " << doc.error().message;
        ASSERT_EQ(doc->layers.size(), 1u);
        EXPECT_EQ(doc->layers[0].name, c.layer);
        EXPECT_EQ(doc->layers[0].id, 1u);
        EXPECT_EQ(doc->next_layer_id, 2u);
        EXPECT_EQ(doc->paper.has_value(), c.paper) << c.file;
        EXPECT_EQ(doc->width, c.w);
        EXPECT_EQ(doc->height, c.h);
    }
    auto doc = open_document(dir / ".png");
    EXPECT_EQ(layer_to_image(4, 4, doc->layers[0].tiles).pixels.size(), holed.pixels.size());
    EXPECT_EQ(layer_pixel(*doc, 0, 2, 1), 0u);
}

TEST(OpenPicture, DroppedPicturesUseTheSameRoad) {
    TempDir dir;
    const RgbaImage img = test::distinct_image(6, 4);
    test::write_file(
        dir / "shot.gif",
        test::encode_png_rgba(img, test::exif_block(8)));  // any name: the content counts
    auto r = load_dropped_picture(dir / "shot.gif");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->pixels, turned_by_hand(img, 8).pixels);
}

}  // namespace
}  // namespace ivelorn
