/*
 * Builds small archives, PSD files and pictures in temporary folders, opens them and checks either
 * the resulting document or the exact error text. Native files are assembled from hand-written
 * JSON, encoded PNGs and a ZIP writer, so a test can leave out an entry, lie about a size or
 * damage one byte after writing. Several tests compute byte offsets in the finished archive from
 * the fixed ZIP header sizes and the length of the entry names. Those offsets hold only while the
 * entries keep their order, their names and, where a later entry is patched, stored data.
 */
#include "files/open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/layer_ops.h"
#include "files/native_document.h"
#include "files/native_test_util.h"
#include "files/png_encode.h"
#include "files/psd_builder.h"
#include "files/zip_writer.h"

namespace ivelorn {
namespace {

using test::TempDir;

// One archive entry. Stored is the default because the tests that patch bytes need the data
// verbatim in the archive; Deflated serves the cases where the entry must be far smaller on disk
// than its content.
struct Entry {
    std::string name;
    std::vector<uint8_t> data;
    ZipMethod method = ZipMethod::Stored;
};

// Takes the bytes as they are, with no terminator. A string literal converts to a view that ends
// at its first zero byte, so data with embedded zeros needs a view of explicit length.
std::vector<uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// Entries go in the given order, which the offset arithmetic of the patching tests relies on. The
// ASSERT macros require a void function and leave only this helper, not the calling test. O_TRUNC
// lets a loop write case after case to the same path.
void write_zip(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ZipWriter zip(fd);
    for (const Entry& e : entries) ASSERT_TRUE(zip.add_entry(e.name, e.data, e.method).ok());
    ASSERT_TRUE(zip.finish().ok());
    ::close(fd);
}

// canvas.json of a w x h canvas with the given layer records (JSON objects) and active index.
std::string canvas_json(uint32_t w, uint32_t h, const std::vector<std::string>& layers,
                        uint64_t active = 0) {
    // The active index is written as given, even when it lies beyond the last layer; one test
    // passes 7 for three layers to see how the reader handles it.
    std::string s = "{\"version\": 1, \"width\": " + std::to_string(w) +
                    ", \"height\": " + std::to_string(h) +
                    ", \"paper\": null, \"active\": " + std::to_string(active) + ", \"layers\": [";
    // The comma precedes each record but the first, so an empty list still gives a valid empty
    // JSON array.
    for (size_t i = 0; i < layers.size(); ++i) s += (i ? ", " : "") + layers[i];
    return s + "]}";
}

// Opacity, visibility, blend and lock are fixed values that the tests look for in the opened
// layers. A null file gives JSON null, a layer without a picture. The name is inserted unescaped,
// so it must hold no quotes or backslashes.
std::string layer_json(const std::string& name, const char* file) {
    return "{\"name\": \"" + name +
           "\", \"opacity\": 0.5, \"visible\": false, \"blend\": \"Screen\", \"locked\": true, "
           "\"file\": " +
           (file ? "\"" + std::string(file) + "\"" : std::string("null")) + "}";
}

std::vector<uint8_t> png_of(const RgbaImage& img) {
    return *encode_png(img);
}

// A PNG whose header claims w x h but whose image data is that of a 1 x 1 picture.
std::vector<uint8_t> png_claiming(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = png_of(RgbaImage::blank(1, 1));
    for (int i = 0; i < 4; ++i) {
        // A PNG starts with 8 signature bytes, then the header chunk's length and type (4 bytes
        // each), which puts the big-endian width at 16 and the height at 20.
        png[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
    }
    // The chunk checksum covers the type and the 13 header bytes, 17 in all from offset 12, and is
    // stored at 29. Without renewing it a decoder could reject the header as corrupt before
    // looking at the claimed size.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

// Success gives a marker text, so that a comparison with an expected message fails readably
// instead of asking a successful result for its error.
std::string open_error(const std::filesystem::path& p) {
    auto r = open_document(p);
    return r.ok() ? std::string("(opened)") : r.error().message;
}

// The upper and mixed case names check that the extension is matched without regard to case.
TEST(OpenDocument, DispatchByExtension) {
    TempDir dir;
    Document doc = document_new(8, 8);
    ASSERT_TRUE(save_document(doc, dir / "native.IVELORN").ok());
    EXPECT_TRUE(open_document(dir / "native.IVELORN").ok());
    // Two bytes are too few for the four-byte signature, so the expected error is a short file;
    // the next one is long enough but starts with another signature, which is a different error.
    test::write_file(dir / "short.PSD", {'8', 'B'});
    test::write_file(dir / "other.Psd", bytes_of("GIF89a......"));
    test::write_file(dir / "short.psb", bytes_of("8BPS\x00\x02"));
    test::write_file(dir / "archive.ivelorn", bytes_of("this is no zip archive at all"));
    EXPECT_EQ(open_error(dir / "short.PSD"), "unexpected end of PSD data");
    EXPECT_EQ(open_error(dir / "other.Psd"), "not a PSD file");
    EXPECT_EQ(open_error(dir / "short.psb"), "unexpected end of PSD data");
    // A genuine PSB opens as itself, and as the same bytes named PSD.
    test::TestPsd psb;
    // Version 2 in the header marks the large format. The loop gives the same bytes three names,
    // so the header and not the extension must decide how they are read.
    psb.version = 2;
    psb.no_layer_section = true;
    for (const char* name : {"big.psb", "big.PSB", "big.psd"}) {
        test::write_file(dir / name, test::build_psd(psb));
        auto opened = open_document(dir / name);
        ASSERT_TRUE(opened.ok()) << name << ": " << opened.error().message;
        EXPECT_EQ(opened->layers.size(), 1u) << name;
    }
    // The exact text for a file that is no ZIP at all is left open. It must only differ from the
    // message for an archive without a usable canvas.json.
    const std::string not_zip = open_error(dir / "archive.ivelorn");
    EXPECT_NE(not_zip, "not an Ivelorn file");
    EXPECT_NE(not_zip, "(opened)");
    EXPECT_EQ(open_error(dir / "missing.ivelorn"), "No such file or directory");
    EXPECT_EQ(open_error(dir / "missing.psd"), "No such file or directory");
    // A missing picture goes through a different reader from the two document formats, and its
    // message names the path instead of giving the system's reason.
    EXPECT_EQ(open_error(dir / "missing.png"), "read " + (dir / "missing.png").string());
}

// A dropped picture is recognised by its content, whatever its name.
TEST(LoadDroppedPicture, PngContentWhateverTheNameElseTheOpenRoad) {
    TempDir dir;
    test::write_file(dir / "photo.jpg", png_of(test::painted_image(5, 3, 2)));
    auto png = load_dropped_picture(dir / "photo.jpg");
    ASSERT_TRUE(png.ok()) << png.error().message;
    EXPECT_EQ(png->width, 5u);
    EXPECT_EQ(png->height, 3u);
    // PNG is lossless, so the pixels must match exactly, including the colour under partly
    // transparent ones.
    EXPECT_EQ(png->pixels, test::painted_image(5, 3, 2).pixels);
    test::write_file(dir / "text.png", bytes_of("no picture"));
    EXPECT_EQ(load_dropped_picture(dir / "text.png").error().message,
              "The image format could not be determined");
    EXPECT_FALSE(load_dropped_picture(dir / "missing.png").ok());
}

TEST(OpenDocument, NativeFaults) {
    TempDir dir;
    const auto layer = [](const char* file) { return layer_json("L", file); };
    const std::vector<uint8_t> good_png = png_of(test::painted_image(8, 8, 1));
    // An empty JSON object padded with spaces to one byte over the limit. The padding is valid
    // JSON whitespace, so the length is the only thing to object to.
    std::string big_json(CANVAS_JSON_LIMIT + 1, ' ');
    big_json.replace(0, 2, "{}");
    // For the oversized picture, 16384 x 16385 pixels at 4 bytes are 1,073,807,360 bytes, or
    // 1024.06 MiB, which the message rounds up to 1025. One row fewer is exactly 1 GiB and is
    // admitted, as a later test checks.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::string message;  // empty: any error will do
    } cases[] = {
        {"no canvas.json",
         {{"Canvas.json", bytes_of(canvas_json(8, 8, {layer(nullptr)}))}},
         "not an Ivelorn file"},
        {"no layers", {{"canvas.json", bytes_of(canvas_json(8, 8, {}))}}, "the file has no layers"},
        {"missing layer entry",
         {{"canvas.json", bytes_of(canvas_json(8, 8, {layer(nullptr), layer("layer-1.png")}))}},
         "specified file not found in archive"},
        {"layer entry is a JPEG",
         {{"canvas.json", bytes_of(canvas_json(8, 8, {layer("layer-0.png")}))},
          {"layer-0.png", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}}},
         ""},
        {"not UTF-8",
         {{"canvas.json", bytes_of("{\"version\": 1, \"x\": \"\xff\"}"), ZipMethod::Deflated}},
         "stream did not contain valid UTF-8"},
        {"version missing",
         {{"canvas.json", bytes_of("{\"width\": 1}")}},
         "missing field `version` at line 1"},
        {"a damaged picture below a missing one: the lower layer's fault is reported",
         {{"canvas.json", bytes_of(canvas_json(8, 8, {layer("bad.png"), layer("gone.png")}))},
          {"bad.png", bytes_of("not a png at all")}},
         ""},
        {"picture over the decoded-size limit",
         {{"canvas.json", bytes_of(canvas_json(8, 8, {layer("p.png")}))},
          {"p.png", png_claiming(16384, 16385)}},
         "Memory limit exceeded: a picture of 16384 × 16385 pixels needs 1025 MiB, more than the "
         "limit of 1 GiB"},
        {"canvas.json over its bound, deflated to a few kilobytes",
         {{"canvas.json", bytes_of(big_json), ZipMethod::Deflated}},
         "Memory limit exceeded: the entry canvas.json holds more than 64 MiB"},
    };
    for (const Case& c : cases) {
        const auto path = dir / "fault.ivelorn";
        write_zip(path, c.entries);
        auto r = open_document(path);
        ASSERT_FALSE(r.ok()) << c.what;
        // Where any error will do, the missing-entry error is still refused: with a damaged lower
        // layer and a missing upper one, it would mean that the upper layer's fault had won.
        EXPECT_FALSE(c.message.empty() &&
                     r.error().message == "specified file not found in archive")
            << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(r.error().text().substr(0, c.message.size()), c.message) << c.what;
        }
    }
}

TEST(OpenDocument, DamagedDataGivesInvalidChecksum) {
    TempDir dir;
    const std::vector<uint8_t> png = png_of(test::painted_image(8, 8, 1));
    const std::string json = canvas_json(8, 8, {layer_json("L", "layer-0.png")});
    // Both entries stored, so a byte of each can be flipped in place: first canvas.json's, then
    // the picture's.
    for (size_t target : {size_t{0}, size_t{1}}) {
        const auto path = dir / "crc.ivelorn";
        write_zip(path, {{"canvas.json", bytes_of(json)}, {"layer-0.png", png}});
        std::vector<uint8_t> bytes = test::read_file(path);
        // A local header is 30 bytes followed by the name, and both names are 11 characters long.
        // Stored data follows directly, so the second entry's data begins another json.size() + 41
        // bytes later.
        const size_t canvas_data = 30 + 11;
        const size_t layer_data = canvas_data + json.size() + 30 + 11;
        // In canvas.json the flip turns the "s" of "version" into "r". The text still parses as
        // JSON but lacks a required field, so the expected message shows that the checksum fault
        // takes precedence.
        bytes[target == 0 ? canvas_data + 5 : layer_data + 40] ^= 0x01;
        test::write_file(path, bytes);
        auto r = open_document(path);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "Invalid checksum") << target;
    }
}

// A canvas.json the ZIP reader cannot open (stored with LZMA, or flagged encrypted) is not found:
// "not an Ivelorn file", with the reader's reason as its cause. A layer entry alike gives the
// reader's reason itself.
TEST(OpenDocument, AnEntryTheReaderCannotOpenIsNotFound) {
    TempDir dir;
    const std::string json = canvas_json(8, 8, {layer_json("L", "layer-0.png")});
    const std::vector<uint8_t> png = png_of(test::painted_image(8, 8, 1));
    const struct {
        const char* what;
        size_t local, central;  // offsets of the field in the local and the directory header
        uint8_t value;
        std::string reason;
    } changes[] = {
        {"LZMA", 8, 10, 14, "Compression method not supported"},
        {"encrypted", 6, 8, 1, "No password provided"},
    };
    for (const auto& c : changes) {
        for (const size_t entry : {size_t{0}, size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + (entry == 0 ? " canvas.json" : " layer"));
            const auto path = dir / "method.ivelorn";
            write_zip(path, {{"canvas.json", bytes_of(json)}, {"layer-0.png", png}});
            std::vector<uint8_t> bytes = test::read_file(path);
            const size_t local = entry == 0 ? 0 : 30 + 11 + json.size();
            // Counted back from the end: the closing record is 22 bytes, and each of the two
            // directory headers is 46 plus an 11-byte name. The checks for "PK" below catch a
            // layout that no longer fits before anything is patched.
            size_t central = bytes.size() - 22 - 2 * 46 - 11 - 11;
            if (entry == 1) central += 46 + 11;
            ASSERT_EQ(bytes[central], 'P');
            ASSERT_EQ(bytes[central + 1], 'K');
            // The field is changed in both headers so that they agree, whichever one the reader
            // consults. Its offset differs by two between them, as the directory header has an
            // additional two-byte version field in front.
            bytes[local + c.local] = c.value;
            bytes[central + c.central] = c.value;
            test::write_file(path, bytes);
            auto r = open_document(path);
            ASSERT_FALSE(r.ok());
            if (entry == 0) {
                EXPECT_EQ(r.error().message, "not an Ivelorn file");
                EXPECT_EQ(r.error().causes, std::vector<std::string>{c.reason});
            } else {
                EXPECT_EQ(r.error().message, c.reason);
            }
        }
    }
}

// The bound must hold for the bytes actually inflated, since the declared size passes any check
// made beforehand.
TEST(OpenDocument, ALyingSizeInTheHeadersIsAnErrorNotABomb) {
    TempDir dir;
    // canvas.json inflates to far more than its bound, but the headers say 10 bytes.
    const std::string huge(CANVAS_JSON_LIMIT + (1 << 20), ' ');
    const auto path = dir / "bomb.ivelorn";
    write_zip(path, {{"canvas.json", bytes_of(huge), ZipMethod::Deflated}});
    std::vector<uint8_t> bytes = test::read_file(path);
    // ZIP fields are little-endian, lowest byte first, unlike the PNG fields above.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(22, 10);  // local header: uncompressed size
    const size_t central = bytes.size() - 22 - 46 - 11;
    ASSERT_EQ(bytes[central], 0x50);
    ASSERT_EQ(bytes[central + 1], 0x4b);
    put32(central + 24, 10);  // central header: uncompressed size
    test::write_file(path, bytes);
    EXPECT_FALSE(open_document(path).ok());
}

TEST(OpenDocument, NativeRoadBuildsTheDocument) {
    TempDir dir;
    const auto path = dir / "built.ivelorn";
    write_zip(path, {{"canvas.json",
                      bytes_of(canvas_json(300, 200,
                                           {layer_json("a", "small.png"), layer_json("b", nullptr),
                                            layer_json("c", "large.png")},
                                           7))},
                     {"small.png", png_of(test::painted_image(100, 100, 1))},
                     {"large.png", png_of(test::painted_image(400, 400, 2))}});
    auto doc = open_document(path);
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    ASSERT_EQ(doc->layers.size(), 3u);
    // The requested index 7 is brought down to the last layer.
    EXPECT_EQ(doc->active, 2u);
    // Ids are given out from 2 in file order, so three layers take 2, 3 and 4 and the next free id
    // is 5.
    EXPECT_EQ(doc->next_layer_id, 5u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(doc->layers[i].id, i + 2);
        EXPECT_EQ(doc->layers[i].opacity, 0.5f);
        EXPECT_FALSE(doc->layers[i].visible);
        EXPECT_TRUE(doc->layers[i].locked);
        EXPECT_EQ(doc->layers[i].blend, BlendMode::Screen);
    }
    EXPECT_TRUE(doc->layers[1].tiles.empty());
    EXPECT_EQ(doc->layers[1].name, "b");
    // The 100 x 100 picture fills the top-left corner; the 400 x 400 one keeps its 300 x 200
    // top-left part. Both come back exactly as set_layer_from_image would place them.
    Document want = document_new(300, 200);
    // The new document already has one layer, so these two make three and index 2 exists for the
    // picture below. Ids and names of this document are not compared.
    want.layers.push_back(layer_new(2, ""));
    want.layers.push_back(layer_new(3, ""));
    set_layer_from_image(want, 0, test::painted_image(100, 100, 1), 0, 0);
    set_layer_from_image(want, 2, test::painted_image(400, 400, 2), 0, 0);
    for (size_t i : {size_t{0}, size_t{2}}) {
        EXPECT_EQ(layer_to_image(300, 200, doc->layers[i].tiles).pixels,
                  layer_to_image(300, 200, want.layers[i].tiles).pixels)
            << i;
        // Equal pixels alone would not reveal fully clear tiles kept needlessly; the tile count
        // does.
        EXPECT_EQ(doc->layers[i].tiles.size(), want.layers[i].tiles.size()) << i;
    }
}

TEST(OpenDocument, CanvasSizeIsClamped) {
    TempDir dir;
    // Each case gives the size in the file and the size expected after clamping each side to 1 to
    // 16384.
    struct Case {
        uint32_t w, h, want_w, want_h;
    } cases[] = {{0, 5, 1, 5}, {20000, 3, 16384, 3}};
    for (const Case& c : cases) {
        const auto path = dir / "size.ivelorn";
        write_zip(path,
                  {{"canvas.json", bytes_of(canvas_json(c.w, c.h, {layer_json("x", nullptr)}))}});
        auto doc = open_document(path);
        ASSERT_TRUE(doc.ok());
        EXPECT_EQ(doc->width, c.want_w);
        EXPECT_EQ(doc->height, c.want_h);
    }
}

TEST(OpenDocument, AMaximumSizePictureIsAdmitted) {
    // The header of a 16384 x 16384 layer passes the size check; this one then fails on its
    // missing data, and not for its size.
    TempDir dir;
    const auto path = dir / "max.ivelorn";
    write_zip(path,
              {{"canvas.json", bytes_of(canvas_json(16384, 16384, {layer_json("x", "p.png")}))},
               {"p.png", png_claiming(16384, 16384)}});
    auto r = open_document(path);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message, "Memory limit exceeded");
}

// The PSD road: one layer per PSD layer, ids from 2, the top one active, no paper; pixels
// beyond the clamped canvas are dropped.
TEST(OpenDocument, PsdLayersBecomeDocumentLayers) {
    TempDir dir;
    test::TestLayer under;
    under.name = "under";
    // Column 19999 lies right of the clamped width of 16384. The layer must still appear in the
    // document, only without tiles.
    under.left = 19999, under.right = 20000, under.bottom = 1;  // off the clamped canvas
    under.channels = {{0, test::raw_channel({1})}};
    test::TestLayer over;
    over.name = "over";
    over.key = "scrn";
    // Opacity is a byte in the file: 51 of 255 is the 0.2 expected below.
    over.opacity = 255 / 5;
    over.flags = 2;
    // Three columns starting at -1, so the values land on x = -1, 0 and 1. The first is cut off, x
    // = 0 gets red 20 with alpha 255, x = 1 gets alpha 128, and x = 2 lies outside the layer and
    // reads as 0.
    over.left = -1, over.right = 2, over.bottom = 1;
    over.channels = {{0, test::raw_channel({10, 20, 30})}, {-1, test::raw_channel({0, 255, 128})}};
    test::TestPsd p;
    p.width = 20000;
    p.height = 2;
    p.layer_info = test::layer_info({under, over});
    p.merged = {0, 0};
    test::write_file(dir / "two.PSD", test::build_psd(p));
    auto doc = open_document(dir / "two.PSD");
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    EXPECT_EQ(doc->width, 16384u);
    ASSERT_EQ(doc->layers.size(), 2u);
    EXPECT_EQ(doc->layers[0].id, 2u);
    EXPECT_EQ(doc->layers[1].id, 3u);
    EXPECT_EQ(doc->next_layer_id, 4u);
    EXPECT_EQ(doc->active, 1u);
    EXPECT_FALSE(doc->paper);
    EXPECT_EQ(doc->layers[0].name, "under");
    EXPECT_TRUE(doc->layers[0].tiles.empty());
    const Layer& top = doc->layers[1];
    EXPECT_EQ(top.name, "over");
    EXPECT_FLOAT_EQ(top.opacity, 0.2f);
    EXPECT_FALSE(top.visible);
    EXPECT_EQ(top.blend, BlendMode::Screen);
    EXPECT_EQ(layer_pixel(*doc, 1, 0, 0), 20u | 0xFFu << 24);  // the layer's second column
    EXPECT_EQ(layer_pixel(*doc, 1, 1, 0) >> 24, 128u);
    EXPECT_EQ(layer_pixel(*doc, 1, 2, 0), 0u);

    // A flat file: its merged image is the one "Background" layer.
    test::TestPsd flat;
    flat.no_layer_section = true;
    test::write_file(dir / "flat.psd", test::build_psd(flat));
    // This replaces the first document, so the reference to its top layer must not be used from
    // here on.
    doc = open_document(dir / "flat.psd");
    ASSERT_TRUE(doc.ok()) << doc.error().message;
    ASSERT_EQ(doc->layers.size(), 1u);
    EXPECT_EQ(doc->layers[0].name, "Background");
    EXPECT_EQ(doc->layers[0].id, 2u);
    EXPECT_EQ(doc->active, 0u);
    EXPECT_EQ(layer_pixel(*doc, 0, 3, 3), 0x80808080u | 0xFF000000u);
}

// A full round trip at the largest canvas: a gigabyte per layer picture, about a minute here, so it
// runs only when asked for (--gtest_also_run_disabled_tests).
TEST(OpenDocument, DISABLED_AMaximumSizeDrawingReopens) {
    TempDir dir;
    Document doc = document_new(16384, 16384);
    // The painted square ends at 16300, inside the canvas near its far corner, so tiles with high
    // coordinates are tested while few tiles hold content.
    set_layer_from_image(doc, 0, test::painted_image(300, 300, 3), 16000, 16000);
    const auto path = dir / "huge.ivelorn";
    ASSERT_TRUE(save_document(doc, path).ok());
    auto back = open_document(path);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->width, 16384u);
    // With equal counts and each original key found below, both layers hold exactly the same set
    // of tiles.
    ASSERT_EQ(back->layers[0].tiles.size(), doc.layers[0].tiles.size());
    for (const auto& [key, tile] : doc.layers[0].tiles) {
        const Tile* t = tile_get(back->layers[0].tiles, key);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->px, tile->px);
    }
}

}  // namespace
}  // namespace ivelorn
