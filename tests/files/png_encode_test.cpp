/*
 * Checks the PNG row filters, the encoder and the decoder's size limit, mostly on generated
 * pictures. The filter tests compare two implementations byte for byte and pin which filter is
 * picked. The encoder tests send pixels through encode_png, inspect the bytes, then decode them or
 * hand them to an external checker. Pictures are a pure function of size and seed, so a failure
 * repeats exactly.
 */
#include "files/png_encode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/png_decode.h"
#include "files/png_filter.h"

namespace ivelorn {
namespace {

// Deterministic bytes: a little pseudo-random noise over smooth ramps, with transparent runs.
std::vector<uint8_t> test_pixels(uint32_t w, uint32_t h, uint32_t seed) {
    std::vector<uint8_t> px(size_t{w} * h * 4);
    uint32_t s = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The state wraps modulo 2^32. The channels take their noise from the top bits because
            // the low bits of such a generator repeat after short periods.
            s = s * 1664525u + 1013904223u;
            uint8_t* p = &px[(size_t{y} * w + x) * 4];
            // Blocks 7 wide and 5 high, with every third diagonal of blocks clear: x = 0, y = 0
            // gives 0 (clear), x = 7, y = 0 gives 1 (opaque enough to keep its noise).
            const bool clear = ((x / 7 + y / 5) % 3) == 0;
            p[0] = static_cast<uint8_t>(x * 3 + (s >> 29));
            p[1] = static_cast<uint8_t>(y * 5 + (s >> 27));
            p[2] = static_cast<uint8_t>(s >> 24);
            // The noise is 0 to 15, so alpha stays within 200 to 215 and cannot wrap to 0.
            p[3] = clear ? 0 : static_cast<uint8_t>(200 + (s >> 28));
            if (clear) p[0] = p[1] = p[2] = 0;
        }
    return px;
}

TEST(PngFilter, VectorMatchesScalar) {
    for (size_t pixels : {1, 2, 3, 4, 5, 7, 8, 9, 33, 257, 1000}) {
        const size_t n = pixels * 4;
        for (uint32_t seed = 0; seed < 40; ++seed) {
            // Two rows: the first serves as the previous row, the second as the row to filter.
            const auto a = test_pixels(static_cast<uint32_t>(pixels), 2, seed);
            const uint8_t* prev = a.data();
            const uint8_t* row = a.data() + n;
            // The output is one byte longer than the row because the filter type comes first.
            std::vector<uint8_t> v(n + 1), s(n + 1), scratch(4 * n);
            filter_row_adaptive(row, prev, n, v.data(), scratch.data());
            filter_row_adaptive_scalar(row, prev, n, s.data(), scratch.data());
            ASSERT_EQ(v, s) << pixels << " px, seed " << seed;
        }
    }
}

TEST(PngFilter, ChoosesByMagnitudeWithUpFirstOnTies) {
    // A flat row under an identical row: Up and Sub both give zeros after the first pixel; Up,
    // tried first, wins the tie.
    std::vector<uint8_t> prev(16, 9), row(16, 9), out(17), scratch(64);
    filter_row_adaptive(row.data(), prev.data(), 16, out.data(), scratch.data());
    EXPECT_EQ(out[0], uint8_t(PngFilter::Up));
    // A horizontal ramp under an unrelated row is best as Sub.
    for (int i = 0; i < 16; ++i)
        row[i] = static_cast<uint8_t>(10 + i / 4), prev[i] = (i * 77) & 255;
    // Sub costs 52 here, four 10s for the first pixel and twelve 1s after it; unfiltered bytes
    // would cost 184.
    filter_row_adaptive(row.data(), prev.data(), 16, out.data(), scratch.data());
    EXPECT_EQ(out[0], uint8_t(PngFilter::Sub));
}

// The chunk types of a PNG, in file order.
std::vector<std::string> chunk_types(const std::vector<uint8_t>& png) {
    std::vector<std::string> types;
    // Starts after the 8-byte signature. 12 bytes is the smallest chunk: length, type and CRC with
    // no data.
    for (size_t off = 8; off + 12 <= png.size();) {
        const uint32_t len = uint32_t(png[off]) << 24 | uint32_t(png[off + 1]) << 16 |
                             uint32_t(png[off + 2]) << 8 | png[off + 3];
        types.emplace_back(reinterpret_cast<const char*>(&png[off + 4]), 4);
        // The length counts data only, so a 13-byte IHDR moves the offset from 8 to 33.
        off += 12 + size_t{len};
    }
    return types;
}

TEST(EncodePng, RoundTripsAndWritesOnlyTheThreeChunks) {
    struct Case {
        uint32_t w, h;
    } cases[] = {{1, 1}, {3, 2}, {64, 64}, {1000, 3}, {5, 700}};
    for (const Case& c : cases) {
        const auto px = test_pixels(c.w, c.h, c.w + c.h);
        auto png = encode_png(c.w, c.h, px);
        ASSERT_TRUE(png.ok()) << png.error().message;
        EXPECT_EQ(chunk_types(*png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        // Offset 24 is 8 signature bytes, 8 of chunk length and type, then 4 each for width and
        // height.
        EXPECT_EQ((*png)[24], 8);  // bit depth
        EXPECT_EQ((*png)[25], 6);  // RGBA
        EXPECT_EQ((*png)[28], 0);  // not interlaced
        auto back = decode_png(*png, LAYER_PICTURE_LIMIT);
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_EQ(back->width, c.w);
        EXPECT_EQ(back->height, c.h);
        EXPECT_EQ(back->pixels, px) << c.w << "x" << c.h;
    }
}

TEST(EncodePng, IncompressibleDataStaysNearItsRawSize) {
    // Noise does not deflate; the stream must fall back to stored blocks, not grow.
    const uint32_t w = 256, h = 256;
    std::vector<uint8_t> px(size_t{w} * h * 4);
    // The xorshift seed must not be 0, which would yield zeros forever.
    uint64_t s = 88172645463325252ull;
    for (auto& b : px) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        b = static_cast<uint8_t>(s);
    }
    auto png = encode_png(w, h, px);
    ASSERT_TRUE(png.ok());
    const size_t raw = size_t{h} * (w * 4 + 1);
    // Raw is 256 * 1025 = 262400 bytes, leaving 326 for block headers, checksums and chunks.
    EXPECT_LE(png->size(), raw + raw / 1000 + 64);
}

TEST(EncodePng, RefusesBadSizes) {
    std::vector<uint8_t> px(16);
    EXPECT_FALSE(encode_png(0, 4, {}).ok());
    EXPECT_FALSE(encode_png(4, 0, {}).ok());
    EXPECT_FALSE(encode_png(2, 2, std::span(px).first(15)).ok());
    EXPECT_FALSE(encode_png(1, 1, px).ok());
    // The same 16 bytes pass at 2 x 2, so the refusals above come from the mismatched size.
    EXPECT_TRUE(encode_png(2, 2, px).ok());
}

TEST(EncodePng, PngcheckAcceptsIt) {
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pngcheck";
    const auto px = test_pixels(300, 200, 5);
    auto png = encode_png(300, 200, px);
    ASSERT_TRUE(png.ok());
    const auto path = std::filesystem::temp_directory_path() /
                      ("ivelorn-png-" + std::to_string(::getpid()) + ".png");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // pngcheck opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    const std::string cmd = "pngcheck -v '" + path.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    const int rc = ::pclose(p);
    std::filesystem::remove(path);
    EXPECT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("No errors detected"), std::string::npos) << text;
}

TEST(DecodePng, RefusesAPictureOverTheLimitFromItsHeader) {
    const auto px = test_pixels(64, 64, 1);
    auto png = encode_png(64, 64, px);
    ASSERT_TRUE(png.ok());
    // The limit is inclusive and counts decoded RGBA bytes: 16383 refuses this picture, 16384
    // admits it.
    auto r = decode_png(*png, 64 * 64 * 4 - 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Memory limit exceeded");
    EXPECT_TRUE(decode_png(*png, 64 * 64 * 4).ok());
}

}  // namespace
}  // namespace ivelorn
