/*
 * Checks the PSD encoder from single packed rows up to whole exported documents. Test documents
 * are put together from plain or painted pictures, turned into bytes by build_psd, write_psd or
 * export_file, and parsed back by a small strict reader. That reader walks the bytes once from
 * front to back, checks fixed fields and declared lengths as it goes, and returns the varying
 * fields for the test to compare. Its row decoder is itself used to test the row encoder, so the
 * two check one another. The last test goes through the program's own opening code instead.
 */
#include "files/psd_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/layer_ops.h"
#include "engine/parallel.h"
#include "files/export.h"
#include "files/open.h"
#include "files/native_test_util.h"

namespace ivelorn {
namespace {

using Bytes = std::vector<uint8_t>;

// PackBits decoding, to check the encoder against.
Bytes unpack(const Bytes& in) {
    Bytes out;
    for (size_t i = 0; i < in.size();) {
        // The header byte is signed: h >= 0 announces h + 1 literal bytes, and a negative h
        // repeats the next byte 1 - h times. For example 0xFC is -4 and gives 5 copies. Input must
        // end on a complete packet.
        const int h = int8_t(in[i++]);
        if (h >= 0) {
            out.insert(out.end(), in.begin() + long(i), in.begin() + long(i) + h + 1);
            i += size_t(h) + 1;
        } else {
            out.insert(out.end(), size_t(1 - h), in[i++]);
        }
    }
    return out;
}

// A reader of exactly what the writer writes, for checking its fields.
struct Reader {
    // Held by reference, so the bytes must outlive the Reader. What read() returns is copied out,
    // which lets callers pass it a temporary.
    const Bytes& b;
    // Position of the next unread byte. The multi-byte reads advance it first and then index
    // backwards from it; a test may also start it in the middle of a file.
    size_t at = 0;
    uint32_t u32() {
        at += 4;
        // PSD numbers are big-endian, so the first byte is the highest.
        return uint32_t(b[at - 4]) << 24 | uint32_t(b[at - 3]) << 16 | uint32_t(b[at - 2]) << 8 |
               b[at - 1];
    }
    uint16_t u16() {
        at += 2;
        return uint16_t(b[at - 2] << 8 | b[at - 1]);
    }
    uint8_t u8() { return b[at++]; }
    std::string str(size_t n) {
        at += n;
        return std::string(b.begin() + long(at - n), b.begin() + long(at));
    }
};

// The arrays run in file order, where the index is the channel id plus 1: index 0 is transparency
// (id -1) and 1 to 3 are red, green and blue. ReadPsd::merged puts transparency last instead, so
// an index can't be carried from one to the other.
struct ReadLayer {
    int32_t top, left, bottom, right;
    std::string key, name;
    std::u16string luni;
    uint8_t opacity, flags;
    std::array<uint32_t, 4> lengths;
    std::array<uint16_t, 4> compression;
    std::array<Bytes, 4> planes;  // transparency, red, green, blue
};

struct ReadPsd {
    // section is the length of the whole layer and mask section, and info the length of the layer
    // part inside it. With no layers info is 0 but section is still 8, for the two length fields
    // it contains.
    uint32_t width, height, section, info;
    std::vector<ReadLayer> layers;
    std::array<Bytes, 4> merged;  // red, green, blue, transparency
};

// Reads one layer channel and leaves the reader just behind it. len comes from the layer's record
// and counts the two compression bytes as well as the data, which is checked at the end.
Bytes read_channel(Reader& r, size_t w, size_t h, uint32_t len, uint16_t& compression) {
    const size_t start = r.at;
    compression = r.u16();
    Bytes out;
    if (compression == 0) {
        out.assign(r.b.begin() + long(r.at), r.b.begin() + long(r.at + w * h));
        r.at += w * h;
    } else {
        // A channel without pixels has no row counts either. A layer 0 wide and 5 high would
        // otherwise make this read five counts that belong to the next channel.
        const size_t rows = w == 0 ? 0 : h;
        std::vector<uint16_t> counts;
        // All row counts stand before the first packed row, so they are collected before any row
        // is unpacked.
        for (size_t i = 0; i < rows; ++i) counts.push_back(r.u16());
        for (uint16_t c : counts) {
            const Bytes row = unpack(Bytes(r.b.begin() + long(r.at), r.b.begin() + long(r.at + c)));
            EXPECT_EQ(row.size(), w);
            out.insert(out.end(), row.begin(), row.end());
            r.at += c;
        }
    }
    EXPECT_EQ(r.at - start, len);
    return out;
}

// Uses EXPECT rather than ASSERT because gtest's fatal checks need a function returning void.
// Parsing therefore goes on after a mismatch, and the first failure reported is the one to look
// at.
ReadPsd read(const Bytes& b) {
    Reader r{b};
    ReadPsd p{};
    EXPECT_EQ(r.str(4), "8BPS");
    EXPECT_EQ(r.u16(), 1);
    // The six reserved header bytes are passed over without a check.
    r.at += 6;
    EXPECT_EQ(r.u16(), 4);
    p.height = r.u32();
    p.width = r.u32();
    // Eight bits per channel and colour mode 3, which is RGB. The two zeros that follow are the
    // lengths of the empty colour mode data and image resources.
    EXPECT_EQ(r.u16(), 8);
    EXPECT_EQ(r.u16(), 3);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    p.section = r.u32();
    p.info = r.u32();
    const size_t info_start = r.at;
    if (p.info > 0) {
        const int16_t n = int16_t(r.u16());
        // The layer count is stored negated, PSD's sign that the first extra channel of the merged
        // image is its transparency. Five layers are stored as -5.
        EXPECT_LT(n, 0);
        for (int i = 0; i < -n; ++i) {
            ReadLayer l{};
            l.top = int32_t(r.u32());
            l.left = int32_t(r.u32());
            l.bottom = int32_t(r.u32());
            l.right = int32_t(r.u32());
            EXPECT_EQ(r.u16(), 4);
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(int16_t(r.u16()), c - 1);
                l.lengths[size_t(c)] = r.u32();
            }
            EXPECT_EQ(r.str(4), "8BIM");
            l.key = r.str(4);
            l.opacity = r.u8();
            // The clipping byte is 0 for clipped layers too, since export has already worked
            // clipping into their alpha.
            EXPECT_EQ(r.u8(), 0);
            l.flags = r.u8();
            EXPECT_EQ(r.u8(), 0);
            const uint32_t extra = r.u32();
            const size_t extra_start = r.at;
            // Two zero lengths: no layer mask and no blending ranges.
            EXPECT_EQ(r.u32(), 0u);
            EXPECT_EQ(r.u32(), 0u);
            // A length byte, the name, then zeros until the two together fill a multiple of 4. The
            // 8 subtracted below are the two length fields just read. "abc" takes 1 + 3 = 4 bytes
            // and needs no padding.
            const uint8_t nlen = r.u8();
            l.name = r.str(nlen);
            while ((r.at - extra_start - 8) % 4 != 0) EXPECT_EQ(r.u8(), 0);
            EXPECT_EQ(r.str(8), "8BIMluni");
            const uint32_t luni_len = r.u32();
            const uint32_t m = r.u32();
            // m counts UTF-16 units, not characters, and its own 4 bytes are part of the block
            // length. No padding follows the block, as the check on extra shows.
            EXPECT_EQ(luni_len, 4 + 2 * m);
            for (uint32_t k = 0; k < m; ++k) l.luni.push_back(char16_t(r.u16()));
            EXPECT_EQ(r.at - extra_start, extra);
            p.layers.push_back(l);
        }
        // Pixel data starts only after the last record, in the same layer and channel order, so it
        // needs a second pass using the sizes and lengths gathered in the first.
        for (ReadLayer& l : p.layers) {
            const size_t w = size_t(l.right - l.left), h = size_t(l.bottom - l.top);
            for (size_t c = 0; c < 4; ++c) {
                l.planes[c] = read_channel(r, w, h, l.lengths[c], l.compression[c]);
            }
        }
        while (r.at - info_start < p.info) EXPECT_EQ(r.u8(), 0);
        // The declared length includes the zero padding skipped above.
        EXPECT_EQ(r.at - info_start, p.info);
        EXPECT_EQ(r.u32(), 0u);
    } else {
        EXPECT_EQ(r.u32(), 0u);
    }
    EXPECT_EQ(r.u16(), 1);
    std::vector<uint16_t> counts;
    // Unlike a layer, the merged image has one compression field and one table of row counts for
    // all four channels, ahead of all the rows. Row y of channel c is at c * height + y.
    for (size_t i = 0; i < 4 * size_t{p.height}; ++i) counts.push_back(r.u16());
    for (size_t c = 0; c < 4; ++c) {
        for (size_t y = 0; y < p.height; ++y) {
            const uint16_t n = counts[c * p.height + y];
            const Bytes row = unpack(Bytes(b.begin() + long(r.at), b.begin() + long(r.at + n)));
            EXPECT_EQ(row.size(), p.width);
            p.merged[c].insert(p.merged[c].end(), row.begin(), row.end());
            r.at += n;
        }
    }
    // Nothing may follow the merged image.
    EXPECT_EQ(r.at, b.size());
    return p;
}

RgbaImage solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    RgbaImage img = RgbaImage::blank(w, h);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r, img.pixels[i + 1] = g, img.pixels[i + 2] = b, img.pixels[i + 3] = a;
    }
    return img;
}

// A document whose layers carry the given pictures.
PsdWriteDocument with_images(uint32_t w, uint32_t h, std::vector<PsdWriteLayer> layers,
                             std::vector<RgbaImage> images) {
    for (size_t i = 0; i < layers.size(); ++i) {
        // The layer's size is taken from its picture so that the record and the pixels delivered
        // later agree. There must be a picture for every layer.
        layers[i].width = images[i].width;
        layers[i].height = images[i].height;
    }
    // The callback owns the pictures and hands out copies, so one document can be built or written
    // several times.
    return {w, h, std::move(layers),
            [images = std::move(images)](size_t i, RgbaImage& out) { out = images[i]; }};
}

TEST(PackBits, Vectors) {
    struct Case {
        Bytes row, packed;
    };
    // A run holds at most 128 bytes: 0x81 is -127 and stands for 128 sevens, then 0xFF is -1 and
    // stands for the remaining two.
    Bytes run130(130, 7), packed130 = {0x81, 7, 0xFF, 7};
    Bytes lit128(128), lit128_packed = {127};
    // 128 bytes with no repeats fit in one literal, whose header 127 is the largest there is.
    for (size_t i = 0; i < 128; ++i) lit128[i] = uint8_t(i), lit128_packed.push_back(uint8_t(i));
    // A pair at the start of a packet does become a run: {1, 1, 2, 3, 3, 3} packs as two ones, a
    // literal 2 and three threes.
    const Case cases[] = {
        {{}, {}},
        {{9}, {0, 9}},
        {{5, 5, 5, 5, 5}, {0xFC, 5}},
        {{1, 2, 3}, {2, 1, 2, 3}},
        {{4, 4}, {0xFF, 4}},
        // Two equal bytes inside a literal do not end it; three do.
        {{1, 2, 2, 3}, {3, 1, 2, 2, 3}},
        {{1, 1, 2, 3, 3, 3}, {0xFF, 1, 0, 2, 0xFE, 3}},
        {run130, packed130},
        {lit128, lit128_packed},
    };
    for (const Case& c : cases) {
        Bytes out = {0xAA};  // appended to, never cleared
        packbits_encode_row(c.row, out);
        EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.packed) << c.row.size();
    }
    std::mt19937 rng(3);
    // The lengths lie around the 128-byte packet limit, and about half of the values are 0, which
    // mixes runs with literals. The seed is fixed, so a failure repeats.
    for (int n : {1, 2, 127, 128, 129, 300, 1000}) {
        Bytes row(static_cast<size_t>(n));
        for (auto& v : row) v = uint8_t(rng() % 3 == 0 ? 0 : rng() % 4);
        Bytes out;
        packbits_encode_row(row, out);
        EXPECT_EQ(unpack(out), row) << n;
        // 0x80 is a no-op in PackBits and must not be written as a header. Checking every byte
        // works because the row values stay below 4.
        for (uint8_t h : out) EXPECT_NE(h, 0x80);
    }
}

TEST(PsdWrite, NoLayersGivesTheEmptySectionAndATransparentMergedImage) {
    const auto bytes = build_psd(PsdWriteDocument{3, 2, {}, {}});
    ASSERT_TRUE(bytes);
    // Header, two empty sections, three length fields and the compression field, then a two-byte
    // count for each of 4 × 2 rows and the rows themselves. Three zero bytes pack into two, so the
    // total is 80.
    EXPECT_EQ(bytes->size(), 26u + 4 + 4 + 12 + 2 + 4 * 2 * 2 + 4 * 2 * 2);
    const ReadPsd p = read(*bytes);
    EXPECT_EQ(p.section, 8u);
    EXPECT_EQ(p.info, 0u);
    for (const Bytes& plane : p.merged) EXPECT_EQ(plane, Bytes(6, 0));
}

TEST(PsdWrite, RefusedDocuments) {
    PsdWriteLayer far{"far"};
    // The left edge fits in 32 bits but the right edge, x + 10, does not. The layer named low does
    // the same with its bottom edge.
    far.x = INT32_MAX - 5;
    far.width = 10;
    PsdWriteLayer low{"low"};
    low.y = INT32_MAX;
    low.height = 1;
    const struct {
        PsdWriteDocument doc;
        std::string message;
    } cases[] = {
        {{0, 10, {}, {}}, "cannot save an empty canvas as PSD"},
        {{10, 0, {}, {}}, "cannot save an empty canvas as PSD"},
        {{30001, 10, {}, {}}, "PSD files are limited to 30000×30000 px (document is 30001×10)"},
        {{10, 30001, {}, {}}, "PSD files are limited to 30000×30000 px (document is 10×30001)"},
        {{1, 1, std::vector<PsdWriteLayer>(32768), {}}, "too many layers for PSD (32768)"},
        {{1, 1, {far}, {}}, "layer bounds overflow"},
        {{1, 1, {low}, {}}, "layer bounds overflow"},
    };
    const test::TempDir dir;
    for (const auto& c : cases) {
        const auto built = build_psd(c.doc);
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error().message, c.message);
        const Status written = write_psd(c.doc, dir / "refused.psd");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, c.message);
        // A refused document leaves nothing behind in the directory.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    }
    // The largest layer count passes.
    PsdWriteDocument most{1, 1, std::vector<PsdWriteLayer>(32767),
                          [](size_t, RgbaImage& out) { out = RgbaImage{}; }};
    const auto built = build_psd(most);
    ASSERT_TRUE(built) << built.error().message;
    // The count sits behind the 26-byte header and four length fields: 26 + 4 × 4 = 42.
    EXPECT_EQ(int16_t((*built)[42] << 8 | (*built)[43]), -32767);
}

TEST(PsdWrite, LayerRecords) {
    // One each of a control character, two-, three- and four-byte UTF-8 sequences and an invalid
    // byte, between plain letters.
    PsdWriteLayer hidden{"Ab\x01\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80\xFFz"};
    hidden.visible = false;
    hidden.opacity = 0.5f;
    hidden.blend = BlendMode::Multiply;
    PsdWriteLayer long_name{std::string(300, 'n')};
    long_name.opacity = 1.7f;
    PsdWriteLayer three{"abc"};
    three.opacity = -0.2f;
    PsdWriteLayer four{"abcd"};
    four.opacity = std::nanf("");
    PsdWriteLayer empty{"empty"};
    empty.x = 7;
    empty.blend = BlendMode::Add;
    const auto bytes = build_psd(
        with_images(4, 3, {hidden, long_name, three, four, empty},
                    {solid(4, 3, 1, 2, 3, 4), solid(1, 1, 0, 0, 0, 0), solid(2, 2, 9, 9, 9, 9),
                     solid(1, 2, 0, 0, 0, 0), RgbaImage{0, 5, {}}}));
    ASSERT_TRUE(bytes);
    const ReadPsd p = read(*bytes);
    EXPECT_EQ(p.info % 4, 0u);
    EXPECT_EQ(p.section, p.info + 8);
    ASSERT_EQ(p.layers.size(), 5u);
    const ReadLayer& h = p.layers[0];
    // One "?" per character outside 0x20..0x7E, whatever its length in UTF-8; invalid bytes
    // become U+FFFD.
    EXPECT_EQ(h.name, "Ab?????z");
    // The Unicode name keeps the control character, and the emoji takes two units as a surrogate
    // pair.
    EXPECT_EQ(h.luni, std::u16string(u"Ab\x01\u00E7\u20AC\U0001F600\uFFFDz"));
    EXPECT_EQ(h.key, "mul ");
    EXPECT_EQ(h.flags, 2);
    // 0.5 × 255 is 127.5, which rounds up. Opacities outside 0 to 1 are clamped, and NaN counts as
    // 0.
    EXPECT_EQ(h.opacity, 128);
    EXPECT_EQ(h.planes[0], Bytes(12, 4));
    EXPECT_EQ(h.planes[3], Bytes(12, 3));
    // The short name is cut to 255, the most its length byte can state; the Unicode name stays
    // whole.
    EXPECT_EQ(p.layers[1].name, std::string(255, 'n'));
    EXPECT_EQ(p.layers[1].luni.size(), 300u);
    EXPECT_EQ(p.layers[1].opacity, 255);
    EXPECT_EQ(p.layers[1].flags, 0);
    EXPECT_EQ(p.layers[2].opacity, 0);
    EXPECT_EQ(p.layers[3].opacity, 0);
    const ReadLayer& e = p.layers[4];
    EXPECT_EQ(e.left, 7);
    EXPECT_EQ(e.right, 7);
    EXPECT_EQ(e.bottom - e.top, 5);
    EXPECT_EQ(e.key, "lddg");
    // Just the compression field remains for each channel, although the layer is still 5 high.
    EXPECT_EQ(e.lengths, (std::array<uint32_t, 4>{2, 2, 2, 2}));
    // Only the visible layer with opacity above 0 reaches the merged image.
    EXPECT_EQ(p.merged[3], Bytes(12, 0));
}

TEST(PsdWrite, NameSlots) {
    // The extra data: 8 bytes of zero lengths, the padded name, 16 + 2m of "luni".
    for (const auto& [name, slot] : {std::pair{"abc", 4u}, {"abcd", 8u}, {"", 4u}}) {
        const auto bytes = build_psd(with_images(1, 1, {PsdWriteLayer{name}}, {RgbaImage{}}));
        ASSERT_TRUE(bytes);
        // Header 26, empty sections 8, section and info lengths 8, layer count 2, rectangle 16,
        // channel count 2, four channel entries of 6, and 12 from "8BIM" to the filler byte.
        const size_t extra_at = 26 + 8 + 8 + 2 + 16 + 2 + 24 + 12;
        Reader r{*bytes, extra_at};
        // For "abcd" this is 8 + 8 + 16 + 8 = 40.
        EXPECT_EQ(r.u32(), 8 + slot + 16 + 2 * std::string(name).size()) << name;
    }
}

TEST(PsdWrite, LayersOutsideTheCanvasAndTheMergedImage) {
    PsdWriteLayer left{"left"};
    left.x = -100;
    PsdWriteLayer half{"half"};
    half.opacity = 0.5f;
    const auto bytes = build_psd(with_images(
        200, 2, {left, half}, {solid(150, 2, 255, 0, 0, 255), solid(200, 2, 0, 0, 255, 255)}));
    ASSERT_TRUE(bytes);
    const ReadPsd p = read(*bytes);
    EXPECT_EQ(p.layers[0].left, -100);
    // The record keeps the full rectangle, -100 + 150 = 50, and is not cut to the canvas.
    EXPECT_EQ(p.layers[0].right, 50);
    // Red in columns 0..49 with half blue over it; blue at half opacity alone elsewhere.
    EXPECT_EQ(p.merged[0][49], 128);
    EXPECT_EQ(p.merged[2][49], 128);
    EXPECT_EQ(p.merged[3][49], 255);
    EXPECT_EQ(p.merged[0][50], 0);
    // Merged colour is not multiplied by alpha: half-transparent blue stays 255 and only the
    // transparency drops to 128.
    EXPECT_EQ(p.merged[2][50], 255);
    EXPECT_EQ(p.merged[3][50], 128);
}

TEST(PsdWrite, BlendModesInTheMergedImage) {
    PsdWriteLayer base{"base"}, top{"top"};
    top.blend = BlendMode::Multiply;
    const auto bytes = build_psd(with_images(
        1, 1, {base, top}, {solid(1, 1, 200, 100, 50, 255), solid(1, 1, 128, 255, 0, 255)}));
    ASSERT_TRUE(bytes);
    const ReadPsd p = read(*bytes);
    EXPECT_EQ(p.merged[0][0], 100);  // 200 * 128 / 255 = 100.4
    EXPECT_EQ(p.merged[1][0], 100);
    EXPECT_EQ(p.merged[2][0], 0);
    EXPECT_EQ(p.merged[3][0], 255);
}

TEST(PsdWrite, AChannelWithARowTooLongToPackIsRaw) {
    RgbaImage wide = RgbaImage::blank(70000, 1);
    // Neighbouring values in a channel differ by 9 or 10, so there are no runs. Packed, the row
    // would take 70000 bytes plus 547 headers, more than a 16-bit row count can hold.
    for (size_t i = 0; i < wide.pixels.size(); ++i) wide.pixels[i] = uint8_t(i * 7 / 3);
    const auto bytes = build_psd(with_images(1, 1, {PsdWriteLayer{"wide"}}, {wide}));
    ASSERT_TRUE(bytes);
    const ReadPsd p = read(*bytes);
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(p.layers[0].compression[c], 0);
        // 70000 raw bytes plus the two compression bytes.
        EXPECT_EQ(p.layers[0].lengths[c], 70002u);
    }
    EXPECT_EQ(p.layers[0].planes[1][1], wide.pixels[4]);
}

// Enough layers of noise to pass the file sink's buffer many times over: the streamed file and
// the bytes built in memory are the same.
PsdWriteDocument noisy_document() {
    std::vector<PsdWriteLayer> layers;
    std::vector<RgbaImage> images;
    for (uint32_t k = 0; k < 4; ++k) {
        layers.push_back(PsdWriteLayer{"Layer " + std::to_string(k)});
        layers.back().blend = k == 2 ? BlendMode::Screen : BlendMode::Normal;
        images.push_back(test::painted_image(700, 500, k));
    }
    std::mt19937 rng(1);
    // Noise hardly packs, so this layer alone keeps about 1.4 million bytes in the file.
    for (auto& v : images[3].pixels) v = uint8_t(rng());
    return with_images(700, 500, layers, images);
}

TEST(PsdWrite, StreamedFileEqualsTheBuiltBytes) {
    const test::TempDir dir;
    const PsdWriteDocument doc = noisy_document();
    const auto built = build_psd(doc);
    ASSERT_TRUE(built);
    ASSERT_GT(built->size(), size_t{3} << 20);
    ASSERT_TRUE(write_psd(doc, dir / "a.psd"));
    EXPECT_TRUE(test::read_file(dir / "a.psd") == *built);
    const ReadPsd p = read(*built);
    EXPECT_EQ(p.layers[1].name, "Layer 1");
    RgbaImage noise;
    doc.image_of(3, noise);
    // Plane 1 is red, and pixel 5 starts at byte 20 of the RGBA picture.
    EXPECT_EQ(p.layers[3].planes[1][5], noise.pixels[5 * 4]);
}

// Rows are packed and composited on the pool: one thread and many give the same bytes.
TEST(PsdWrite, SameBytesOnOneThreadAndMany) {
    const PsdWriteDocument doc = noisy_document();
    const auto one = with_thread_count(1, [&] { return build_psd(doc); });
    const auto many = with_thread_count(4, [&] { return build_psd(doc); });
    ASSERT_TRUE(one);
    ASSERT_TRUE(many);
    EXPECT_TRUE(*one == *many);
}

// A disk that fills up in the middle: "write {path}" with the system's text, the earlier file
// untouched and no temporary file left.
TEST(PsdWrite, AFailingWriteNamesThePath) {
    const test::TempDir dir;
    const auto path = dir / "full.psd";
    test::write_file(path, {'o', 'l', 'd'});
    ::signal(SIGXFSZ, SIG_IGN);
    // The signal is ignored above because its default action would end the process; ignored, the
    // write fails with an error that can be reported.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards. At 2 MiB it is passed
    // partway through, as this document needs more than 3 MiB.
    small.rlim_cur = 2 << 20;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Status s = write_psd(noisy_document(), path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, SIG_DFL);
    // The limit and the signal apply to the whole process, so both are restored before the first
    // check that could leave the test early.
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "write " + path.string());
    ASSERT_FALSE(s.error().causes.empty());
    EXPECT_EQ(s.error().causes[0], "File too large");
    EXPECT_EQ(test::read_file(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              1);
}

// Export's layers: "Paper" first when there is paper, clipping baked into the alpha (against the
// nearest unclipped layer, never "Paper"), names, opacity, visibility and blend kept.
TEST(PsdExport, PaperAndClipping) {
    Document doc = document_new(4, 1);
    doc.paper = Rgb{10, 20, 30};
    RgbaImage base = solid(4, 1, 50, 60, 70, 255);
    base.pixels[3] = 0;    // left pixel transparent
    base.pixels[7] = 128;  // then half
    set_layer_from_image(doc, 0, base, 0, 0);
    doc.layers[0].name = "Base";
    for (const char* name : {"Clip 1", "Clip 2"}) {
        doc.layers.push_back(layer_new(doc.next_layer_id++, name));
        doc.layers.back().clip = true;
        set_layer_from_image(doc, doc.layers.size() - 1, solid(4, 1, 200, 0, 0, 200), 0, 0);
    }
    doc.layers[1].opacity = 0.25f;
    doc.layers[2].visible = false;
    doc.layers[2].blend = BlendMode::Screen;
    // Has no effect on the record: the flags expected below are 2, for hidden, without the bit for
    // protected transparency.
    doc.layers[2].alpha_lock = true;
    const test::TempDir dir;
    ASSERT_TRUE(export_file(doc, dir / "a.psd"));
    const ReadPsd p = read(test::read_file(dir / "a.psd"));
    ASSERT_EQ(p.layers.size(), 4u);
    const char* names[] = {"Paper", "Base", "Clip 1", "Clip 2"};
    // Layers are stored from the bottom up, so "Paper" comes first.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.layers[i].name, names[i]);
    EXPECT_EQ(p.layers[0].planes[1], Bytes(4, 10));
    EXPECT_EQ(p.layers[0].planes[0], Bytes(4, 255));
    // 0.25 × 255 = 63.75, rounded. The layer's opacity stays in its record and is not multiplied
    // into its alpha.
    EXPECT_EQ(p.layers[2].opacity, 64);
    EXPECT_EQ(p.layers[3].flags, 2);
    EXPECT_EQ(p.layers[3].key, "scrn");
    for (size_t i : {2u, 3u}) {
        // The alpha of 200 is scaled by Base's 0, 128, 255 and 255: 200 × 128 / 255 = 100.4. "Clip
        // 2" gets the same values because it is clipped by Base; clipped by "Clip 1" its second
        // pixel would be about 78.
        EXPECT_EQ(p.layers[i].planes[0], (Bytes{0, 100, 200, 200})) << i;
        // Colour survives even where the baked alpha is 0.
        EXPECT_EQ(p.layers[i].planes[1][0], 200) << i;
    }
    // Without paper, exactly the document's layers; a clipped bottom layer stays as it is.
    doc.paper.reset();
    // With Base gone, both remaining layers are marked as clipped and have nothing to clip them,
    // so their alpha stays 200.
    doc.layers.erase(doc.layers.begin());
    ASSERT_TRUE(export_file(doc, dir / "b.psd"));
    const ReadPsd q = read(test::read_file(dir / "b.psd"));
    ASSERT_EQ(q.layers.size(), 2u);
    EXPECT_EQ(q.layers[0].planes[0], Bytes(4, 200));
    EXPECT_EQ(q.layers[1].planes[0], Bytes(4, 200));
}

// Layers over several tiles, with partial tiles at the right and bottom edges and an empty tile:
// every layer's planes are its layer_to_image picture, and the records keep its settings.
TEST(PsdExport, LayerPixelsAndSettingsRoundTrip) {
    Document doc = document_new(300, 260);
    doc.paper.reset();
    set_layer_from_image(doc, 0, test::painted_image(300, 260, 1), 0, 0);
    doc.layers.push_back(layer_new(doc.next_layer_id++, "Über"));
    set_layer_from_image(doc, 1, test::painted_image(120, 90, 4), 170, 150);
    doc.layers[1].opacity = 0.3f;
    doc.layers[1].visible = false;
    doc.layers[1].blend = BlendMode::ColorBurn;
    const test::TempDir dir;
    ASSERT_TRUE(export_file(doc, dir / "r.psd"));
    const ReadPsd p = read(test::read_file(dir / "r.psd"));
    ASSERT_EQ(p.layers.size(), 2u);
    EXPECT_EQ(p.layers[1].luni, u"Über");
    EXPECT_EQ(p.layers[1].opacity, 77);
    EXPECT_EQ(p.layers[1].flags, 2);
    EXPECT_EQ(p.layers[1].key, "idiv");
    for (size_t i = 0; i < 2; ++i) {
        const RgbaImage want = layer_to_image(300, 260, doc.layers[i].tiles);
        for (size_t c = 0; c < 4; ++c) {
            // File order puts alpha first and the picture puts it last: channel 0 is byte 3, and
            // channels 1 to 3 are bytes 0 to 2.
            const size_t byte = c == 0 ? 3 : c - 1;
            const Bytes& plane = p.layers[i].planes[c];
            // Both layers are exported at canvas size, including the one painted only on a 120×90
            // area.
            ASSERT_EQ(plane.size(), 300u * 260);
            for (size_t k = 0; k < plane.size(); ++k) {
                if (plane[k] != want.pixels[k * 4 + byte]) {
                    ADD_FAILURE() << "layer " << i << " channel " << c << " pixel " << k;
                    // One report per channel is enough; a shifted plane would otherwise list
                    // thousands of pixels.
                    break;
                }
            }
        }
    }
    // The hidden layer is not in the merged image: it is the bottom layer alone.
    const RgbaImage bottom = layer_to_image(300, 260, doc.layers[0].tiles);
    for (size_t k = 0; k < 300u * 260; k += 97) EXPECT_EQ(p.merged[3][k], bottom.pixels[k * 4 + 3]);
}

// Our own PSD road reads back what the export wrote: names (also beyond ASCII), opacity to the
// byte, visibility, blend mode, and every pixel of each layer.
TEST(PsdExport, OpensAgainThroughOurReader) {
    Document doc = document_new(300, 260);
    doc.paper.reset();
    set_layer_from_image(doc, 0, test::painted_image(300, 260, 1), 0, 0);
    doc.layers[0].name = "Ground";
    doc.layers.push_back(layer_new(doc.next_layer_id++, "Über"));
    set_layer_from_image(doc, 1, test::painted_image(120, 90, 4), 170, 150);
    doc.layers[1].opacity = 0.3f;
    doc.layers[1].visible = false;
    doc.layers[1].blend = BlendMode::ColorBurn;
    const test::TempDir dir;
    ASSERT_TRUE(export_file(doc, dir / "r.psd"));
    const auto back = open_document(dir / "r.psd");
    ASSERT_TRUE(back) << back.error().message;
    ASSERT_EQ(back->width, 300u);
    ASSERT_EQ(back->height, 260u);
    // Without paper no "Paper" layer was written, so none may come back.
    EXPECT_FALSE(back->paper);
    ASSERT_EQ(back->layers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Layer& a = doc.layers[i];
        const Layer& b = back->layers[i];
        EXPECT_EQ(b.name, a.name) << i;
        EXPECT_EQ(b.visible, a.visible) << i;
        EXPECT_EQ(b.blend, a.blend) << i;
        // Opacity is stored as a byte, so it may move by half a step. 0.3 is 76.5 steps and is
        // stored as 77, which uses nearly all of this tolerance.
        EXPECT_NEAR(b.opacity, a.opacity, 0.5f / 255.0f) << i;
        // Compared as flat pictures, so the tiles need not be split or allocated alike.
        EXPECT_TRUE(layer_to_image(300, 260, b.tiles).pixels ==
                    layer_to_image(300, 260, a.tiles).pixels)
            << i;
    }
}

}  // namespace
}  // namespace ivelorn
