/*
 * Checks GIF export by writing files and reading them back through giflib. decode() turns a file
 * into frames of indices and colours, whose rgba() is compared with the flattened layer after
 * as_gif_shows has reduced its alpha to GIF's on-or-off transparency. Other tests call gif_frames
 * and index_frame directly, for the choice of frames, the delay and the colour tables, without
 * writing a file.
 */
#include "files/gif_write.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/composite.h"
#include "engine/layer_ops.h"
#include "files/export.h"
#include "files/native_test_util.h"

namespace ivelorn {
namespace {

// A read position over bytes it does not own: the vector has to outlive the giflib handle that
// reads through it.
struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// giflib's read callback. It hands out at most what is left and returns that count, so at the end
// of the data it returns 0, which giflib takes as a failed read.
int read_from(GifFileType* gif, GifByteType* out, int len) {
    auto* s = static_cast<Source*>(gif->UserData);
    const size_t n = std::min(size_t(len), s->bytes->size() - s->at);
    std::memcpy(out, s->bytes->data() + s->at, n);
    s->at += n;
    return int(n);
}

struct Decoded {
    int width = 0, height = 0;
    bool loops_forever = false;
    struct Frame {
        // The delay is in hundredths of a second. transparent is -1 when the frame has no
        // transparent index, and then no pixel matches it in rgba().
        int delay, disposal, transparent;
        std::vector<GifColorType> colours;
        std::vector<uint8_t> indices;
        // The straight RGBA the frame shows, transparent pixels as 0, 0, 0, 0.
        std::vector<uint8_t> rgba() const {
            std::vector<uint8_t> out;
            for (uint8_t i : indices) {
                if (i == transparent) {
                    out.insert(out.end(), {0, 0, 0, 0});
                } else {
                    out.insert(out.end(), {colours[i].Red, colours[i].Green, colours[i].Blue, 255});
                }
            }
            return out;
        }
    };
    std::vector<Frame> frames;
};

Decoded decode(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = test::read_file(path);
    Source src{&bytes};
    int err = 0;
    GifFileType* gif = DGifOpen(&src, read_from, &err);
    EXPECT_TRUE(gif);
    Decoded d;
    // The ASSERT macros cannot be used in a function that returns a value, so a failed open is
    // recorded above and left here by hand.
    if (!gif) return d;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    // There is no table shared by the whole file, so each frame has to bring its own, as checked
    // below.
    EXPECT_EQ(gif->SColorMap, nullptr);
    // giflib keeps the blocks before the first image with that image.
    const int blocks = gif->ImageCount > 0 ? gif->SavedImages[0].ExtensionBlockCount : 0;
    // The loop stops one short because a match also reads the block after it, which holds the loop
    // count.
    for (int i = 0; i + 1 < blocks; ++i) {
        const ExtensionBlock& e = gif->SavedImages[0].ExtensionBlocks[i];
        if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
            std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& sub = gif->SavedImages[0].ExtensionBlocks[i + 1];
            // The data are a 1 and then a two-byte repeat count, in which 0 means without end.
            d.loops_forever =
                sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
        }
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
        Decoded::Frame f{gcb.DelayTime, gcb.DisposalMode, gcb.TransparentColor, {}, {}};
        EXPECT_EQ(img.ImageDesc.Left, 0);
        EXPECT_EQ(img.ImageDesc.Width, d.width);
        EXPECT_TRUE(img.ImageDesc.ColorMap);
        if (img.ImageDesc.ColorMap) {
            const ColorMapObject* m = img.ImageDesc.ColorMap;
            f.colours.assign(m->Colors, m->Colors + m->ColorCount);
        }
        // This copy takes width × height bytes, which fits only a frame that covers the whole
        // canvas. Pixel (x, y) is then at y * width + x.
        f.indices.assign(img.RasterBits, img.RasterBits + d.width * d.height);
        d.frames.push_back(f);
    }
    DGifCloseFile(gif, &err);
    return d;
}

// Opaque pixels keep their colour, alpha 0 is transparent.
std::vector<uint8_t> as_gif_shows(RgbaImage img) {
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        if (img.pixels[i + 3] == 0) {
            std::fill_n(&img.pixels[i], 4, 0);
        } else {
            // Partial alpha counts as opaque: a pixel with alpha 9 is expected at 255 with its
            // colour unchanged.
            img.pixels[i + 3] = 255;
        }
    }
    return {img.pixels.begin(), img.pixels.end()};
}

TEST(GifFrames, RateAndFrameList) {
    Document still = document_new(2, 2);
    still.layers.push_back(layer_new(9, "top"));
    still.active = 1;
    // Without an animation there is one frame. Index 1 is here both the active layer and the top
    // one.
    EXPECT_EQ(gif_frames(still).layers, std::vector<size_t>{1});
    EXPECT_EQ(gif_frames(still).delay, 8);
    const struct {
        uint32_t fps;
        uint16_t delay;
    } rates[] = {{12, 8}, {24, 4}, {30, 3}, {50, 2}, {60, 2}, {1, 100}, {0, 100}};
    // The delay is 100 / fps in whole hundredths: 24 gives 4.17, so 4, and 60 gives 1.67, so 2. A
    // rate of 0 is treated as 1, not divided by.
    for (const auto& r : rates) {
        still.anim = Anim{};
        still.anim->fps = r.fps;
        EXPECT_EQ(gif_frames(still).delay, r.delay) << r.fps;
    }
    // With two layers the flag makes layer 0 the background, which leaves layer 1 as the only
    // frame.
    still.anim->background = true;
    EXPECT_EQ(gif_frames(still).layers, std::vector<size_t>{1});
    still.layers.pop_back();
    still.active = 0;
    // A background flag over a single layer: that layer is the frame.
    EXPECT_EQ(gif_frames(still).layers, std::vector<size_t>{0});
}

// Builds a 6 x 4 animation of five layers without paper, so uncovered pixels stay transparent.
// Each layer has one colour: layer 2 gets 100, 100, 175. Layer 0 comes with the new document, so
// adding starts at k = 1 and a layer's index equals k.
Document flip_book(bool background) {
    Document doc = document_new(6, 4);
    doc.paper.reset();
    doc.anim = Anim{};
    doc.anim->background = background;
    for (int k = 0; k < 5; ++k) {
        if (k > 0) doc.layers.push_back(layer_new(doc.next_layer_id++, "f"));
        RgbaImage img = RgbaImage::blank(6, 4);
        // Layer 0 covers the left column, layer k > 0 the pixel (k, 1) in its own colour.
        for (uint32_t y = 0; y < 4; ++y) {
            uint8_t* p = k == 0 ? img.pixel(0, y) : img.pixel(uint32_t(k), 1);
            p[0] = uint8_t(50 * k), p[1] = 100, p[2] = uint8_t(255 - 40 * k), p[3] = 255;
        }
        set_layer_from_image(doc, size_t(k), img, 0, 0);
    }
    return doc;
}

TEST(GifExport, FlipBookFrames) {
    const test::TempDir dir;
    for (bool background : {true, false}) {
        const Document doc = flip_book(background);
        const auto path = dir / "a.gif";
        ASSERT_TRUE(export_file(doc, path));
        const Decoded d = decode(path);
        EXPECT_EQ(d.width, 6);
        EXPECT_TRUE(d.loops_forever);
        ASSERT_EQ(d.frames.size(), background ? 4u : 5u);
        for (size_t i = 0; i < d.frames.size(); ++i) {
            const Decoded::Frame& f = d.frames[i];
            // With a background, layer 0 is no frame of its own: frame 0 shows layer 1, and five
            // layers give four frames.
            const size_t layer = background ? i + 1 : i;
            EXPECT_EQ(f.delay, 8);
            // Each frame is cleared before the next, so nothing shows through its transparent
            // pixels and it can be compared by itself.
            EXPECT_EQ(f.disposal, DISPOSE_BACKGROUND);
            EXPECT_GE(f.transparent, 0);
            // Transparency, the background's colour and the frame's: the smallest table for
            // three entries, or for two when the frame stands alone.
            EXPECT_EQ(f.colours.size(), background ? 4u : 2u);
            EXPECT_EQ(f.rgba(), as_gif_shows(flatten_document(doc, layer))) << i;
        }
    }
}

// A frame of more than 256 colours with transparent pixels: 255 learnt colours, index 255 for
// transparency, and no opaque pixel lands on it.
TEST(GifExport, QuantisedFrameKeepsATransparentIndex) {
    RgbaImage img = test::painted_image(96, 64, 2);
    Document doc = document_new(96, 64);
    doc.paper.reset();
    set_layer_from_image(doc, 0, img, 0, 0);
    const RgbaImage flat = flatten_document(doc, 0);
    const test::TempDir dir;
    ASSERT_TRUE(export_file(doc, dir / "q.gif"));
    const Decoded d = decode(dir / "q.gif");
    ASSERT_EQ(d.frames.size(), 1u);
    const Decoded::Frame& f = d.frames[0];
    EXPECT_EQ(f.colours.size(), 256u);
    EXPECT_EQ(f.transparent, 255);
    double error = 0;
    size_t opaque = 0;
    for (size_t i = 0; i < f.indices.size(); ++i) {
        const uint8_t* p = &flat.pixels[i * 4];
        // The equality works both ways: a transparent pixel has to use index 255, and an opaque
        // one must not.
        EXPECT_EQ(f.indices[i] == 255, p[3] == 0) << i;
        if (p[3] == 0) continue;
        const GifColorType& c = f.colours[f.indices[i]];
        error += std::abs(c.Red - p[0]) + std::abs(c.Green - p[1]) + std::abs(c.Blue - p[2]);
        ++opaque;
    }
    // The error adds up three channels, so a mean below 24 per opaque pixel is about 8 per
    // channel.
    EXPECT_LT(error / double(opaque), 24.0);
}

TEST(IndexFrame, ExactColoursAndTableSizes) {
    // Table sizes are powers of two from 2 up, so three colours take 4 entries. A transparent
    // pixel takes index 0 here, and alpha 9 still counts as an opaque colour.
    const struct {
        std::vector<uint8_t> rgba;
        size_t table;
        int transparent;
    } cases[] = {
        {{1, 2, 3, 255}, 2, -1},
        {{1, 2, 3, 255, 0, 0, 0, 0}, 2, 0},
        {{1, 2, 3, 9, 4, 5, 6, 255, 7, 8, 9, 255}, 4, -1},
    };
    for (const auto& c : cases) {
        const RgbaImage img{uint32_t(c.rgba.size() / 4), 1, picture_bytes(c.rgba)};
        const IndexedFrame f = index_frame(img);
        EXPECT_EQ(f.colours.size(), c.table);
        EXPECT_EQ(f.transparent, c.transparent);
        for (size_t i = 0; i < f.indices.size(); ++i) {
            const uint8_t* p = &c.rgba[i * 4];
            if (p[3] == 0) {
                EXPECT_EQ(f.indices[i], c.transparent);
            } else {
                EXPECT_EQ(f.colours[f.indices[i]], (Rgb{p[0], p[1], p[2]}));
            }
        }
    }
    // 256 opaque colours fit exactly; one more, or a transparent pixel beside them, does not.
    RgbaImage many = RgbaImage::blank(257, 1);
    // Red wraps at x = 256 back to 0, the colour of pixel 0. Setting its green to 1 below makes it
    // the 257th colour.
    for (uint32_t x = 0; x < 257; ++x) many.pixel(x, 0)[0] = uint8_t(x), many.pixel(x, 0)[3] = 255;
    many.pixel(256, 0)[1] = 1;
    EXPECT_EQ(index_frame(many).transparent, -1);
    // Now 256 opaque colours and transparency compete for 256 entries: the last index goes to
    // transparency, and the colours have to share the other 255.
    many.pixel(256, 0)[3] = 0;
    EXPECT_EQ(index_frame(many).transparent, 255);
    // Width and pixel data have to shrink together. This drops the transparent pixel and leaves
    // 256 colours, with red running from 0 to 255, which have to come back exactly.
    many.width = 256;
    many.pixels.resize(256 * 4);
    const IndexedFrame full = index_frame(many);
    EXPECT_EQ(full.transparent, -1);
    for (uint32_t x = 0; x < 256; ++x) EXPECT_EQ(full.colours[full.indices[x]].r, x);
}

}  // namespace
}  // namespace ivelorn
