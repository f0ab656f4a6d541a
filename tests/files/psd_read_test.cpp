#include "files/psd_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "files/psd_builder.h"

namespace ivelorn {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::Out;
using test::TestChannel;
using test::TestLayer;
using test::TestPsd;

std::string read_error(const Bytes& bytes, const PsdLimits& limits = {}) {
    auto r = read_psd(bytes, limits);
    return r.ok() ? std::string("(read)") : r.error().message;
}

// A w x h layer at (left, top) whose channels hold the given constant samples.
TestLayer flat_layer(int32_t left, int32_t top, uint32_t w, uint32_t h,
                     std::vector<std::pair<int16_t, uint8_t>> values) {
    TestLayer l;
    l.left = left;
    l.top = top;
    l.right = left + int32_t(w);
    l.bottom = top + int32_t(h);
    for (auto [id, v] : values) l.channels.push_back({id, test::raw_channel(Bytes(w * h, v))});
    return l;
}

std::vector<uint8_t> pixel(const PsdLayer& l, uint32_t x, uint32_t y) {
    const uint8_t* p = l.image->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(PsdHeaderTest, RefusedHeadersNameTheirFault) {
    const Bytes ok_rgb = test::psd_header(1, 3, 5, 7, 8, 3);
    Bytes short_resources = ok_rgb;
    short_resources.insert(short_resources.end(), {0, 0, 0, 0, 0, 0, 0, 9});
    const struct {
        Bytes bytes;
        std::string message;
    } cases[] = {
        {{'8', 'B', 'P'}, "unexpected end of PSD data"},
        {{'G', 'I', 'F', '8'}, "not a PSD file"},
        {{'8', 'B', 'P', 'S', 0}, "unexpected end of PSD data"},
        {Out{}.str("8BPS").u16(3).b, "unsupported PSD version 3"},
        {Bytes(ok_rgb.begin(), ok_rgb.end() - 1), "unexpected end of PSD data"},
        {test::psd_header(1, 3, 30001, 7, 8, 3), "invalid PSD dimensions 7\u00d730001"},
        {test::psd_header(1, 3, 5, 0, 8, 3), "invalid PSD dimensions 0\u00d75"},
        {test::psd_header(2, 3, 5, 300001, 8, 3), "invalid PSD dimensions 300001\u00d75"},
        {test::psd_header(1, 0, 5, 7, 8, 3), "invalid PSD channel count 0"},
        {test::psd_header(1, 57, 5, 7, 8, 3), "invalid PSD channel count 57"},
        {test::psd_header(1, 3, 5, 7, 1, 3), "1-bit PSD files are not supported (only 8/16-bit)"},
        {test::psd_header(1, 3, 5, 7, 32, 3), "32-bit PSD files are not supported (only 8/16-bit)"},
        {test::psd_header(1, 3, 5, 7, 8, 0), "bitmap PSD files are not supported"},
        {test::psd_header(1, 3, 5, 7, 8, 2), "indexed-color PSD files are not supported"},
        {test::psd_header(1, 3, 5, 7, 8, 9), "Lab PSD files are not supported"},
        {test::psd_header(1, 3, 5, 7, 8, 7),
         "only RGB, CMYK and grayscale PSD files are supported (color mode 7)"},
        {ok_rgb, "unexpected end of PSD data"},
        {short_resources, "unexpected end of PSD data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_error(c.bytes), c.message) << c.message;
    }
    // The largest sides pass the size check (and then miss their pixels).
    EXPECT_EQ(read_error(test::psd_header(1, 3, 30000, 30000, 8, 3)), "unexpected end of PSD data");
    EXPECT_EQ(read_error(test::psd_header(2, 3, 300000, 300000, 8, 3)),
              "unexpected end of PSD data");
}

TEST(PsdLayersTest, RecordsGiveNamesPlacesOpacityVisibilityAndBlend) {
    TestLayer bottom = flat_layer(1, 2, 2, 3, {{0, 10}, {1, 20}, {2, 30}, {-1, 40}});
    bottom.name = "bottom";
    bottom.key = "mul ";
    bottom.opacity = 51;
    TestLayer top = flat_layer(-1, 0, 3, 1, {{0, 200}, {1, 100}, {2, 50}});
    top.name = "top";
    top.key = "pass";  // a group's key: read as Normal
    top.flags = 2;     // hidden
    TestPsd p;
    p.layer_info = test::layer_info({bottom, top}, false, -1);  // a negative count
    auto doc = read_psd(test::build_psd(p));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    ASSERT_EQ(doc->layers.size(), 2u);
    EXPECT_EQ(doc->width, 4u);
    EXPECT_EQ(doc->active, 1u);
    EXPECT_EQ(doc->next_id, 3u);
    const PsdLayer& b = doc->layers[0];
    EXPECT_EQ(b.name, "bottom");
    EXPECT_EQ(b.id, 1u);
    EXPECT_EQ(b.blend, BlendMode::Multiply);
    EXPECT_FLOAT_EQ(b.opacity, 0.2f);
    EXPECT_TRUE(b.visible);
    EXPECT_EQ((std::pair{b.x, b.y}), (std::pair{1, 2}));
    EXPECT_EQ((std::pair{b.image->width, b.image->height}), (std::pair{2u, 3u}));
    EXPECT_EQ(pixel(b, 1, 2), (std::vector<uint8_t>{10, 20, 30, 40}));
    const PsdLayer& t = doc->layers[1];
    EXPECT_EQ(t.name, "top");
    EXPECT_EQ(t.id, 2u);
    EXPECT_EQ(t.blend, BlendMode::Normal);
    EXPECT_FALSE(t.visible);
    EXPECT_EQ(t.x, -1);
    EXPECT_EQ(pixel(t, 2, 0), (std::vector<uint8_t>{200, 100, 50, 255}));
}

TEST(PsdLayersTest, RefusedRecordsNameTheirFault) {
    auto with = [](auto bend) {
        TestLayer l = flat_layer(0, 0, 2, 2, {{0, 1}});
        bend(l);
        TestPsd p;
        p.layer_info = test::layer_info({l});
        return test::build_psd(p);
    };
    EXPECT_EQ(read_error(with([](TestLayer& l) { l.right = 300001; })), "invalid PSD layer bounds");
    EXPECT_EQ(read_error(with([](TestLayer& l) { l.left = -300001; })), "invalid PSD layer bounds");
    EXPECT_EQ(read_error(with([](TestLayer& l) { l.channels.resize(57, l.channels[0]); })),
              "invalid PSD layer channel count 57");
    Bytes bad_signature = with([](TestLayer&) {});
    const std::string_view sig = "8BIM";
    *std::search(bad_signature.begin(), bad_signature.end(), sig.begin(), sig.end()) = 'X';
    EXPECT_EQ(read_error(bad_signature), "bad layer record signature");
    // A record whose name runs past its extra data, and a mask longer than the extra data.
    TestLayer long_name = flat_layer(0, 0, 2, 2, {{0, 1}});
    long_name.name = "a name";
    Bytes info = test::layer_info({long_name});
    const size_t extra_at = 2 + 16 + 2 + 6 + 12;  // count, bounds, channels, signature ... filler
    info[extra_at + 3] -= 4;                      // four bytes shorter: the name overruns it
    TestPsd p;
    p.layer_info = info;
    EXPECT_EQ(read_error(test::build_psd(p)), "layer record overruns its extra data");
    info[extra_at + 3] += 4;
    info[extra_at + 4 + 3] = 200;  // mask length
    p.layer_info = info;
    EXPECT_EQ(read_error(test::build_psd(p)), "bad layer mask length");
    // A count of -32768 means 32768 records, which are not there (not 0 records).
    p.layer_info = Out{}.u16(0x8000).b;
    p.merged = {0, 0};
    EXPECT_EQ(read_error(test::build_psd(p)), "unexpected end of PSD data");
    // Channel data cut short.
    TestLayer big = flat_layer(0, 0, 2, 2, {{0, 1}});
    big.channels[0].data.pop_back();
    Bytes cut = test::layer_info({big});
    cut[2 + 16 + 2 + 2 + 3] += 40;  // the channel claims 40 more bytes than there are
    p.layer_info = cut;
    EXPECT_EQ(read_error(test::build_psd(p)), "layer channel data truncated");
}

// The same 8-bit and 16-bit samples through each channel compression give the same pixels.
TEST(PsdChannelsTest, EveryCompressionDecodesTheSameSamples) {
    const uint32_t w = 300, h = 3;  // rows longer than one PackBits run
    Bytes s8(w * h), s16(w * h * 2);
    for (size_t i = 0; i < s8.size(); ++i) s8[i] = uint8_t(i * 7 + i / w);
    for (size_t i = 0; i < s16.size(); i += 2) {
        s16[i] = uint8_t(i / 3), s16[i + 1] = uint8_t(0xFF - i);
    }
    Bytes want16(w * h);
    for (size_t i = 0; i < want16.size(); ++i) want16[i] = s16[2 * i];  // v >> 8
    for (uint16_t depth : {8, 16}) {
        const Bytes& s = depth == 8 ? s8 : s16;
        const Bytes& want = depth == 8 ? s8 : want16;
        const size_t row = w * depth / 8;
        const Bytes encodings[] = {
            test::raw_channel(s),
            test::packbits_channel(s, row),
            test::zip_channel(s),
            test::zip_predicted_channel(s, row, depth / 8),
        };
        for (const Bytes& data : encodings) {
            auto got = decode_channel(data, w, h, depth, false, 1 << 20);
            ASSERT_TRUE(got.ok()) << depth << " " << data[1] << ": " << got.error().message;
            EXPECT_EQ(*got, want) << depth << "-bit, compression " << int(data[1]);
        }
    }
    // PSB PackBits counts take four bytes.
    auto psb = decode_channel(test::packbits_channel(s8, w, true), w, h, 8, true, 1 << 20);
    ASSERT_TRUE(psb.ok());
    EXPECT_EQ(*psb, s8);
    EXPECT_EQ(decode_channel(Bytes{0, 7, 1}, 1, 1, 8, false, 64).error().message,
              "unknown channel compression 7");
}

TEST(PsdChannelsTest, PackBitsRowsAndTheShortDataRule) {
    // Row 1: a run of three 9s, a skipped -128 header, a literal cut at the row end. Row 2: one
    // literal byte, the rest of the row left zero.
    const Bytes row1 = {0xFE, 9, 0x80, 0x02, 1, 2, 3};
    const Bytes row2 = {0x00, 5};
    Bytes data = Out{}.u16(1).u16(row1.size()).u16(row2.size()).add(row1).add(row2).b;
    auto got = decode_channel(data, 5, 2, 8, false, 64);
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(*got, (Bytes{9, 9, 9, 1, 2, 5, 0, 0, 0, 0}));
    // 4 packed bytes for 400 unpacked ones: fewer than one in 64.
    Bytes sparse = Out{}.u16(1).u16(2).u16(1).u16(1).u16(0).u8(0x81).u8(1).u8(0x81).u8(2).b;
    EXPECT_EQ(decode_channel(sparse, 100, 4, 8, false, 1 << 20).error().message,
              "RLE data too short");
    EXPECT_EQ(decode_channel(Bytes{0, 1, 0}, 1, 1, 8, false, 64).error().message,
              "unexpected end of PSD data");
}

TEST(PsdChannelsTest, ZipFailuresAndPrediction) {
    auto zip_rows = [](const Bytes& stream, uint64_t row, uint64_t rows, uint16_t c = 2) {
        PsdReader r{stream};
        return decode_rows(r, c, row, rows, 1, false, 1 << 20);
    };
    const Bytes four = test::zlib_of({1, 2, 3, 4});
    EXPECT_EQ(*zip_rows(four, 2, 2), (Bytes{1, 2, 3, 4}));
    Bytes bad_check = four;
    bad_check.back() ^= 1;
    Bytes cut = four;
    cut.resize(cut.size() - 6);
    const struct {
        Bytes stream;
        uint64_t rows;
        std::string message;
    } cases[] = {
        {four, 3, "ZIP channel data too short"},
        {four, 1, "bad ZIP channel data: HasMoreOutput"},
        {bad_check, 2, "bad ZIP channel data: Adler32Mismatch"},
        {Bytes{1, 2, 3, 4, 5, 6}, 2, "bad ZIP channel data: Failed"},
        {cut, 2, "bad ZIP channel data: FailedCannotMakeProgress"},
        {Bytes{}, 2, "bad ZIP channel data: FailedCannotMakeProgress"},
    };
    for (const auto& c : cases) EXPECT_EQ(zip_rows(c.stream, 2, c.rows).error().message, c.message);
    // Prediction: each byte adds the one before it, modulo 256.
    EXPECT_EQ(*zip_rows(test::zlib_of({10, 5, 250}), 3, 1, 3), (Bytes{10, 15, 9}));
    EXPECT_EQ(zip_channel_error(ZipStatus::BadParam).message, "bad ZIP channel data: BadParam");
}

TEST(PsdChannelsTest, ColourModesToRgba) {
    const Bytes c = {255, 255, 0}, m = {255, 255, 0}, y = {255, 255, 0}, k = {128, 0, 255};
    const PsdChannel cmyk[] = {{0, c}, {1, m}, {2, y}, {3, k}};
    RgbaImage img = channels_to_rgba(3, 1, cmyk, 4);
    EXPECT_EQ(img.pixels, (Bytes{128, 128, 128, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    // Missing CMYK channels count as no ink; missing RGB channels as 0.
    const Bytes one = {77}, nine = {9}, other = {1};
    const PsdChannel only_k[] = {{3, one}};
    EXPECT_EQ(channels_to_rgba(1, 1, only_k, 4).pixels, (Bytes{77, 77, 77, 255}));
    // The first channel of an id counts; ids the mode does not read are ignored.
    const PsdChannel grey[] = {{0, one}, {-1, nine}, {0, other}, {7, other}};
    EXPECT_EQ(channels_to_rgba(1, 1, grey, 1).pixels, (Bytes{77, 77, 77, 9}));
    const PsdChannel green[] = {{1, one}};
    EXPECT_EQ(channels_to_rgba(1, 1, green, 3).pixels, (Bytes{0, 77, 0, 255}));
}

TEST(PsdLayersTest, CmykGrayscaleAndSixteenBitFiles) {
    TestPsd cmyk;
    cmyk.mode = 4;
    cmyk.channels = 4;
    cmyk.layer_info =
        test::layer_info({flat_layer(0, 0, 1, 1, {{0, 255}, {1, 0}, {2, 255}, {3, 128}})});
    auto doc = read_psd(test::build_psd(cmyk));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(pixel(doc->layers[0], 0, 0), (std::vector<uint8_t>{128, 0, 128, 255}));

    TestPsd grey;
    grey.mode = 1;
    grey.channels = 1;
    // Channel 1 is never read in grayscale; it may hold anything.
    TestLayer l = flat_layer(0, 0, 1, 1, {{0, 60}, {-1, 70}});
    l.channels.push_back({1, Bytes{0, 9, 9}});
    grey.layer_info = test::layer_info({l});
    doc = read_psd(test::build_psd(grey));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(pixel(doc->layers[0], 0, 0), (std::vector<uint8_t>{60, 60, 60, 70}));

    TestPsd deep;
    deep.depth = 16;
    TestLayer d;
    d.right = d.bottom = 1;
    d.channels = {{0, test::raw_channel({0x12, 0xFF})},
                  {1, test::zip_channel({0xAB, 0x01})},
                  {2, test::packbits_channel({0x00, 0x80}, 2)}};
    deep.layer_info = test::layer_info({d});
    doc = read_psd(test::build_psd(deep));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(pixel(doc->layers[0], 0, 0), (std::vector<uint8_t>{0x12, 0xAB, 0x00, 255}));
}

TEST(PsdLayersTest, FailingChannelsAreDroppedAndRepeatsStandIn) {
    // The first red channel cannot be decoded; the second one of the id takes its place.
    TestLayer l = flat_layer(0, 0, 1, 1, {});
    l.channels = {{0, Bytes{0, 9, 1}}, {0, test::raw_channel({33})}, {1, test::raw_channel({44})}};
    TestPsd p;
    p.layer_info = test::layer_info({l});
    auto doc = read_psd(test::build_psd(p));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(pixel(doc->layers[0], 0, 0), (std::vector<uint8_t>{33, 44, 0, 255}));
}

TEST(PsdLayersTest, UserMaskSetsAlphaAndIsIgnoredWhenDisabled) {
    auto with_mask = [](uint8_t flags) {
        TestLayer l = flat_layer(0, 0, 4, 1, {{0, 10}, {1, 20}, {2, 30}, {-1, 200}});
        // A 2 x 1 mask at columns 1..2 (values 255 and 128); default colour 0 elsewhere.
        l.mask = Out{}.u32(0).u32(1).u32(1).u32(3).u8(0).u8(flags).u16(0).b;
        l.channels.push_back({-2, test::raw_channel({255, 128})});
        TestPsd p;
        p.layer_info = test::layer_info({l});
        return read_psd(test::build_psd(p));
    };
    auto masked = with_mask(0);
    ASSERT_TRUE(masked.ok()) << masked.error().message;
    const PsdLayer& m = masked->layers[0];
    EXPECT_EQ(m.image->pixel(0, 0)[3], 0);
    EXPECT_EQ(m.image->pixel(1, 0)[3], 200);
    EXPECT_EQ(m.image->pixel(2, 0)[3], 200 * 128 / 255);
    EXPECT_EQ(m.image->pixel(3, 0)[3], 0);
    EXPECT_EQ(m.image->pixel(3, 0)[0], 10);  // colour untouched
    auto disabled = with_mask(2);
    ASSERT_TRUE(disabled.ok());
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(disabled->layers[0].image->pixel(x, 0)[3], 200);
}

TEST(PsdLayersTest, UnicodeNames) {
    const struct {
        std::u16string luni;
        std::string name;
    } cases[] = {
        {u"Abc\0\0"s, "Abc"},
        {u"\0\0"s, "pascal"},  // nothing left: the stored name stays
        {u"\U0001F600!", "\xF0\x9F\x98\x80!"},
        {u"a\xD800", "a\xEF\xBF\xBD"},  // an unpaired surrogate
        {u"", "pascal"},
    };
    for (const auto& c : cases) {
        TestLayer l = flat_layer(0, 0, 1, 1, {{0, 1}});
        l.name = "pascal";
        l.blocks = test::luni_block(c.luni);
        TestPsd p;
        p.layer_info = test::layer_info({l});
        auto doc = read_psd(test::build_psd(p));
        ASSERT_TRUE(doc.ok()) << doc.error().message;
        EXPECT_EQ(doc->layers[0].name, c.name);
    }
    // A count past the block keeps the units that are there; bad UTF-8 in the stored name
    // becomes one U+FFFD per maximal invalid sequence.
    TestLayer l = flat_layer(0, 0, 1, 1, {{0, 1}});
    l.name = "x\xE2\x82y";
    l.blocks = test::tagged_block("luni", Out{}.u32(1000).u16('H').u16('i').b);
    TestLayer bad = flat_layer(0, 0, 1, 1, {{0, 1}});
    bad.name = "x\xE2\x82y";
    TestPsd p;
    p.layer_info = test::layer_info({l, bad});
    auto doc = read_psd(test::build_psd(p));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(doc->layers[0].name, "Hi");
    EXPECT_EQ(doc->layers[1].name, "x\xEF\xBF\xBDy");
}

TEST(PsdDocumentTest, GroupsAndEmptyLayersFallBackToTheMergedImage) {
    TestLayer folder = flat_layer(0, 0, 2, 2, {{0, 1}, {1, 1}, {2, 1}});
    folder.blocks = test::tagged_block("lsct", Out{}.u32(1).b);
    TestLayer end = flat_layer(0, 0, 0, 0, {{0, 1}});
    end.blocks = test::tagged_block("lsdk", Out{}.u32(3).b);
    TestLayer no_channels = flat_layer(0, 0, 2, 2, {});
    TestPsd p;
    p.channels = 4;
    p.width = 2, p.height = 1;
    p.layer_info = test::layer_info({folder, end, no_channels});
    p.merged = Out{}.u16(0).add({1, 2, 3, 4, 5, 6, 7, 8}).b;
    auto doc = read_psd(test::build_psd(p));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    ASSERT_EQ(doc->layers.size(), 1u);
    const PsdLayer& bg = doc->layers[0];
    EXPECT_EQ(bg.name, "Background");
    EXPECT_EQ(bg.id, 1u);
    EXPECT_EQ(doc->next_id, 2u);
    EXPECT_EQ(doc->active, 0u);
    EXPECT_EQ(pixel(bg, 0, 0), (std::vector<uint8_t>{1, 3, 5, 7}));  // the 4th plane is alpha
    EXPECT_EQ(pixel(bg, 1, 0), (std::vector<uint8_t>{2, 4, 6, 8}));
    // A lsct type other than 1..3 is a plain layer.
    folder.blocks = test::tagged_block("lsct", Out{}.u32(0).b);
    p.layer_info = test::layer_info({folder});
    doc = read_psd(test::build_psd(p));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc->layers[0].name, "Layer");
}

TEST(PsdDocumentTest, MergedImageRoads) {
    // No layer section at all; three channels: opaque. Grayscale 16-bit through PackBits.
    TestPsd p;
    p.no_layer_section = true;
    p.width = 1, p.height = 1;
    p.merged = Out{}.u16(0).add({9, 8, 7}).b;
    auto doc = read_psd(test::build_psd(p));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(pixel(doc->layers[0], 0, 0), (std::vector<uint8_t>{9, 8, 7, 255}));
    TestPsd g;
    g.mode = 1;
    g.channels = 2;
    g.depth = 16;
    g.width = 2, g.height = 1;
    g.merged = test::packbits_channel({0x40, 1, 0x41, 2, 0x80, 0, 0x81, 0}, 4);
    doc = read_psd(test::build_psd(g));
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(pixel(doc->layers[0], 1, 0), (std::vector<uint8_t>{0x41, 0x41, 0x41, 0x81}));
    // A merged image that cannot be decoded ends the read.
    p.merged = Out{}.u16(0).add({9, 8}).b;
    EXPECT_EQ(read_error(test::build_psd(p)), "unexpected end of PSD data");
    p.merged = Out{}.u16(5).b;
    EXPECT_EQ(read_error(test::build_psd(p)), "unknown channel compression 5");
    p.merged = {0};
    EXPECT_EQ(read_error(test::build_psd(p)), "unexpected end of PSD data");
}

TEST(PsdDocumentTest, LayersInLr16AndLayrBlocksIncludingPsb) {
    TestLayer l;
    l.right = 2, l.bottom = 1;
    l.name = "deep";
    const Bytes s16 = {0x12, 0xFF, 0x34, 0x00};
    l.channels = {
        {0, test::raw_channel(s16)}, {1, test::raw_channel(s16)}, {2, test::raw_channel(s16)}};
    for (uint16_t version : {1, 2}) {
        const bool psb = version == 2;
        TestPsd p;
        p.version = version;
        p.depth = 16;
        p.width = 2, p.height = 1;
        // An unrelated odd-length block first: the reader finds the next one unpadded or padded.
        p.global_blocks = test::tagged_block("abcd", {1, 2, 3});
        p.global_blocks.pop_back();
        const Bytes lr16 =
            test::tagged_block(psb ? "Layr" : "Lr16", test::layer_info({l}, psb), psb);
        p.global_blocks.insert(p.global_blocks.end(), lr16.begin(), lr16.end());
        auto doc = read_psd(test::build_psd(p));
        ASSERT_TRUE(doc.ok()) << doc.error().message;
        ASSERT_EQ(doc->layers.size(), 1u) << version;
        EXPECT_EQ(doc->layers[0].name, "deep");
        EXPECT_EQ(pixel(doc->layers[0], 0, 0), (std::vector<uint8_t>{0x12, 0x12, 0x12, 255}));
        EXPECT_EQ(pixel(doc->layers[0], 1, 0), (std::vector<uint8_t>{0x34, 0x34, 0x34, 255}));
    }
}

TEST(PsdTaggedBlockTest, NextBlockProbesTheAlignment) {
    // A 3-byte block followed by a block at +3 (no padding), +4 (to 2) or +4 (to 4): the reader
    // lands on the signature in each case; with none, it moves to the length rounded up to 2.
    for (size_t pad : {0, 1}) {
        Out o;
        o.str("8BIM").str("aaaa").u32(3).add({1, 2, 3});
        for (size_t i = 0; i < pad; ++i) o.u8(0);
        o.str("8B64").str("bbbb").u32(0);
        PsdReader r{o.b};
        auto first = next_tagged_block(r, o.b.size(), false);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->key, "aaaa");
        EXPECT_EQ(first->data, 12u);
        EXPECT_EQ(r.pos, 15 + pad);
        auto second = next_tagged_block(r, o.b.size(), false);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->key, "bbbb");
        EXPECT_FALSE(next_tagged_block(r, o.b.size(), false));
    }
    Out junk;
    junk.str("8BIM").str("aaaa").u32(5).add({1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0});
    PsdReader r{junk.b};
    ASSERT_TRUE(next_tagged_block(r, junk.b.size(), false));
    EXPECT_EQ(r.pos, 18u);
    // A length past the end, or a wrong signature, gives nothing.
    Out past;
    past.str("8BIM").str("aaaa").u32(100);
    PsdReader p{past.b};
    EXPECT_FALSE(next_tagged_block(p, past.b.size(), false));
    // In a PSB file the long keys take 8 length bytes, the others 4.
    Out psb;
    psb.str("8BIM").str("Lr16").u64(2).add({7, 7}).str("8BIM").str("luni").u32(0);
    PsdReader q{psb.b};
    auto lr16 = next_tagged_block(q, psb.b.size(), true);
    ASSERT_TRUE(lr16);
    EXPECT_EQ(lr16->length, 2u);
    EXPECT_EQ(lr16->data, 16u);
    auto luni = next_tagged_block(q, psb.b.size(), true);
    ASSERT_TRUE(luni);
    EXPECT_EQ(luni->data, 30u);
}

// ---- hostile files ----

// A layer of 300000 x 300000 whose channels are a few KB of deflated zeros.
Bytes zip_bomb_layer_file() {
    TestLayer l;
    l.right = l.bottom = 300000;
    const Bytes zeros = test::zip_channel(Bytes(1 << 20, 0));
    l.channels = {{0, zeros}, {1, zeros}, {2, zeros}, {-1, zeros}};
    TestPsd p;
    p.version = 2;
    p.width = p.height = 2;
    p.layer_info = test::layer_info({l}, true);
    return test::build_psd(p);
}

TEST(PsdBombTest, OverBudgetLayerChannelsAreDroppedAndMergedImagesRefused) {
    auto doc = read_psd(zip_bomb_layer_file());
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    ASSERT_EQ(doc->layers.size(), 1u);
    EXPECT_EQ(doc->layers[0].name, "Background");

    // Within the per-channel budget but past the total: dropped too. The total holds the one
    // tile the layer may become and 550 decoded bytes.
    TestLayer l = flat_layer(0, 0, 10, 10, {{0, 1}, {1, 2}});
    TestPsd p;
    p.layer_info = test::layer_info({l});
    doc = read_psd(test::build_psd(p), PsdLimits{1000, sizeof(Tile) + 550});
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(doc->layers[0].name, "Layer");
    EXPECT_EQ(pixel(doc->layers[0], 0, 0), (std::vector<uint8_t>{1, 0, 0, 255}));  // one fitted

    // A merged image past the budget ends the read, however little data it brings.
    TestPsd big;
    big.version = 2;
    big.no_layer_section = true;
    big.width = big.height = 300000;
    big.merged = test::zip_channel(Bytes(1 << 16, 0));
    EXPECT_EQ(read_error(test::build_psd(big)), "PSD image too large");
    TestPsd small;
    small.no_layer_section = true;
    EXPECT_EQ(read_error(test::build_psd(small), PsdLimits{1000, 100}), "PSD image too large");
}

uint64_t status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1));
    }
    return 0;
}

TEST(PsdBombTest, LayersWhoseTilesPassTheBudgetAreRefusedBeforeDecoding) {
    // Five layers one row high across a 16384-pixel canvas: a few hundred bytes each in the file,
    // 64 tiles (16 MiB) each once opened.
    TestLayer row;
    row.right = 16384;
    row.bottom = 1;
    row.channels = {{0, test::zip_channel(Bytes(16384, 0xFF))}};
    TestPsd p;
    p.width = 16384;
    p.height = 1;
    p.layer_info = test::layer_info(std::vector<TestLayer>(5, row));
    const Bytes file = test::build_psd(p);
    EXPECT_EQ(read_error(file, PsdLimits{1 << 30, 79 << 20}),
              "the layers need 80 MiB of memory, more than the 79 MiB available");
    auto doc = read_psd(file, PsdLimits{1 << 30, 81 << 20});
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(doc->layers.size(), 5u);

    // Tiles are counted where the layer meets the canvas, on the tile grid.
    const struct {
        int32_t left, top, right, bottom;
        const char* need;
    } cases[] = {
        {-100, -100, 156, 156, "262144 bytes"},  // one tile's corner
        {250, 0, 262, 1, "524288 bytes"},        // across a tile border
        {0, 0, 30000, 1, "16 MiB"},              // past the canvas, which is at most 16384 wide
    };
    for (const auto& c : cases) {
        TestLayer l = row;
        l.left = c.left, l.top = c.top, l.right = c.right, l.bottom = c.bottom;
        TestPsd q;
        q.width = 20000;
        q.height = 300;
        q.merged = test::zip_channel(Bytes(3 * 20000 * 300, 0));
        q.layer_info = test::layer_info({l});
        EXPECT_EQ(read_error(test::build_psd(q), PsdLimits{1 << 30, 4096}),
                  std::string("the layers need ") + c.need +
                      " of memory, more than the 4096 bytes available");
    }
}

TEST(PsdBombTest, HostileFilesFailWithBoundedMemory) {
    // Hostile files, each a few KB: huge layers of deflated zeros, a short stream claiming a big
    // channel, PackBits counts claiming a big merged image.
    std::vector<Bytes> files = {zip_bomb_layer_file()};
    TestLayer big;
    big.right = big.bottom = 16000;
    big.channels = {{0, test::zip_channel(Bytes(4096, 0))}};
    TestPsd short_stream;
    short_stream.layer_info = test::layer_info({big});
    files.push_back(test::build_psd(short_stream));
    TestPsd sparse;
    sparse.no_layer_section = true;
    sparse.width = sparse.height = 30000;
    sparse.merged = Out{}.u16(1).add(Bytes(3 * 30000 * 2, 0)).b;
    files.push_back(test::build_psd(sparse));

    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // restart the peak resident size
    reset.close();
    if (!reset) GTEST_SKIP() << "the peak resident size cannot be reset here";
    const uint64_t before = status_kib("VmRSS");
    EXPECT_EQ(read_psd(files[0])->layers[0].name, "Background");
    EXPECT_EQ(read_psd(files[1])->layers[0].name, "Background");
    EXPECT_EQ(read_error(files[2]), "RLE data too short");
    const uint64_t peak = status_kib("VmHWM");
    EXPECT_LT(peak, before + 64 * 1024) << "peak " << peak << " KiB from " << before << " KiB";
}

}  // namespace
}  // namespace ivelorn
