/*
 * Exports small documents as JPEG into a temporary folder, then reads the bytes back with libjpeg
 * and checks what a decoder sees. The decoding helper copies header fields, tables and pixels into
 * a plain struct, so the checks run after the library's state is gone. One test pins the encoder
 * settings through the tables stored in the file, the other the colour that shows through empty
 * areas.
 */
#include "files/jpeg_write.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

#include "engine/layer_ops.h"
#include "files/export.h"
#include "files/native_test_util.h"

namespace ivelorn {
namespace {

// The standard tables of the JPEG standard's Annex K, in natural order.
constexpr unsigned LUMA[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                               58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                               22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                               77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                               103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr unsigned CHROMA[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// The standard luminance DC Huffman code lengths.
constexpr uint8_t DC_LUMA_BITS[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

// The flags start at the values the test rejects, so a field that decoding forgot to fill fails
// the check.
struct Decoded {
    int width = 0, height = 0;
    bool progressive = true;
    int samplings[3][2] = {};
    unsigned quant[2][64] = {};
    bool standard_dc_huffman = false;
    std::vector<uint8_t> rgb;
};

Decoded decode(const std::vector<uint8_t>& bytes) {
    Decoded d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be set before the create call, which may already report through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    d.width = int(cinfo.image_width);
    d.height = int(cinfo.image_height);
    d.progressive = cinfo.progressive_mode;
    // Expects a colour picture: three components and, below, two quantisation tables. The header
    // read stops at the first scan, so tables defined ahead of it are loaded by now.
    for (int c = 0; c < 3; ++c) {
        d.samplings[c][0] = cinfo.comp_info[c].h_samp_factor;
        d.samplings[c][1] = cinfo.comp_info[c].v_samp_factor;
    }
    for (int t = 0; t < 2; ++t) {
        // The library keeps the tables in natural order, as the standard's Annex K lists them.
        for (int k = 0; k < 64; ++k) d.quant[t][k] = cinfo.quant_tbl_ptrs[t]->quantval[k];
    }
    // Entry n counts the codes of n bits and entry 0 is unused: one code of 2 bits, five of 3 and
    // one each of 4 to 9, 12 in all.
    d.standard_dc_huffman =
        cinfo.dc_huff_tbl_ptrs[0] &&
        std::equal(DC_LUMA_BITS, DC_LUMA_BITS + 17, cinfo.dc_huff_tbl_ptrs[0]->bits);
    jpeg_start_decompress(&cinfo);
    d.rgb.resize(size_t(d.width) * d.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &d.rgb[size_t(cinfo.output_scanline) * d.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

TEST(JpegExport, QualityAndSampling) {
    const test::TempDir dir;
    Document doc = document_new(40, 24);
    doc.paper.reset();
    set_layer_from_image(doc, 0, test::painted_image(40, 24, 3), 0, 0);
    // The capitals in the extension also check that the format is chosen regardless of case.
    ASSERT_TRUE(export_file(doc, dir / "a.JPEG"));
    const Decoded d = decode(test::read_file(dir / "a.JPEG"));
    EXPECT_EQ(d.width, 40);
    EXPECT_EQ(d.height, 24);
    EXPECT_FALSE(d.progressive);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(d.samplings[c][0], 1) << c;
        EXPECT_EQ(d.samplings[c][1], 1) << c;
    }
    for (int k = 0; k < 64; ++k) {
        // Scales the standard entry to 16 percent, rounded: 16 gives 306 / 100 = 3, and 99 gives
        // 1634 / 100 = 16. libjpeg's scaling reaches 16 percent at quality 92, as 200 - 2 * 92.
        EXPECT_EQ(d.quant[0][k], std::max(1u, (LUMA[k] * 16 + 50) / 100)) << k;
        EXPECT_EQ(d.quant[1][k], std::max(1u, (CHROMA[k] * 16 + 50) / 100)) << k;
    }
    EXPECT_TRUE(d.standard_dc_huffman);
}

// Transparent areas come out on white without paper and on the paper colour with it.
TEST(JpegExport, TransparencyOnThePaper) {
    const test::TempDir dir;
    const struct {
        std::optional<Rgb> paper;
        Rgb expected;
    } cases[] = {{std::nullopt, {255, 255, 255}}, {Rgb{10, 20, 30}, {10, 20, 30}}};
    for (const auto& c : cases) {
        Document doc = document_new(16, 16);
        doc.paper = c.paper;
        ASSERT_TRUE(export_file(doc, dir / "p.jpg"));
        const Decoded d = decode(test::read_file(dir / "p.jpg"));
        // The layer is empty, so every pixel must show the background; the tolerance of 2 allows
        // for rounding in the lossy colour conversion.
        for (size_t i = 0; i < d.rgb.size(); i += 3) {
            EXPECT_NEAR(d.rgb[i], c.expected.r, 2);
            EXPECT_NEAR(d.rgb[i + 1], c.expected.g, 2);
            EXPECT_NEAR(d.rgb[i + 2], c.expected.b, 2);
        }
    }
}

}  // namespace
}  // namespace ivelorn
