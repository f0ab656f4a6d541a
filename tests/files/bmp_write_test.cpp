#include "files/bmp_write.h"

#include <gtest/gtest.h>

#include "files/decoders/bmp.h"
#include "files/decoders/decoded_picture.h"

namespace ivelorn {
namespace {

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// Odd sizes, straight colour under every alpha (a transparent pixel keeps its colour bytes in
// the file), and a row order that a reader gets wrong when it flips the wrong way.
TEST(BmpWrite, TheBitmapAfterTheFileHeaderReadsBackThroughTheDibReader) {
    for (const auto& [w, h] : {std::pair{1u, 1u}, std::pair{3u, 2u}, std::pair{7u, 5u}}) {
        RgbaImage img = RgbaImage::blank(w, h);
        for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 37 + 11);
        img.pixel(0, 0)[3] = 255;
        const Result<std::vector<uint8_t>> bmp = encode_bmp_v5(img);
        ASSERT_TRUE(bmp.ok());
        EXPECT_EQ(bmp->size(), BMP_FILE_HEADER_SIZE + BMP_V5_HEADER_SIZE + w * h * 4);
        EXPECT_EQ(u32_at(*bmp, 2), bmp->size());                          // file size
        EXPECT_EQ(u32_at(*bmp, 10), 14u + 124u);                          // pixel offset
        EXPECT_EQ(u32_at(*bmp, BMP_FILE_HEADER_SIZE), 124u);              // a version 5 header
        EXPECT_EQ(u32_at(*bmp, BMP_FILE_HEADER_SIZE + 52), 0xFF000000u);  // with alpha
        const std::span<const uint8_t> dib = std::span(*bmp).subspan(BMP_FILE_HEADER_SIZE);
        const Result<RgbaImage> back = decode_dib(dib, PICTURE_MEMORY_LIMIT);
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_EQ(back->width, w);
        EXPECT_EQ(back->height, h);
        EXPECT_EQ(back->pixels, img.pixels);
        const Result<DecodedPicture> file = decode_bmp(*bmp, PICTURE_MEMORY_LIMIT);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file->image.pixels, img.pixels);
    }
}

TEST(BmpWrite, RefusesPicturesItCannotHold) {
    EXPECT_FALSE(encode_bmp_v5(RgbaImage{}).ok());
    EXPECT_FALSE(encode_bmp_v5(RgbaImage{2, 2, PictureBytes(15, 0)}).ok());
}

}  // namespace
}  // namespace ivelorn
