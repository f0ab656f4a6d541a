/*
 * Checks the commands that select, clear, fill, copy and paste. selection_command runs a command
 * by its number; a copy ends in the clipboard's offer callback, while a paste only sends a request
 * and the picture comes later through paste_answer. FakeClipboard stands behind both callbacks, so
 * the tests can read the offered bytes or refuse them. Undo steps and the revision show whether a
 * command took effect or was held back.
 */
#include "app/workspace/selection_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/workspace/clipboard_picture.h"
#include "app/workspace/workspace.h"
#include "engine/bounds.h"
#include "engine/document.h"
#include "engine/layer_ops.h"
#include "engine/selection.h"
#include "files/bmp_write.h"
#include "files/decoders/bmp.h"
#include "files/png_decode.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

// A clipboard that keeps what it is offered (or refuses it) and counts the requests.
struct FakeClipboard {
    // Holds the latest offer only; the next one replaces it as a whole.
    std::vector<platform::ClipboardFormat> offered;
    // Empty means the offer is accepted, a text is the reason for refusing it. The formats are
    // kept either way.
    std::optional<std::string> refusal;
    int requests = 0;
    std::vector<std::string> asked;
};

// The callbacks keep a reference to clip, so it must outlive the returned App. The tests declare
// it before the App, which makes it the last to be destroyed.
App app_with_drawing(FakeClipboard& clip, uint32_t w = 300, uint32_t h = 200) {
    App app;
    app.drawing = open_drawing_new(document_new(w, h), std::nullopt);
    workspace(app).clipboard.offer = [&clip](std::vector<platform::ClipboardFormat> formats) {
        clip.offered = std::move(formats);
        return clip.refusal;
    };
    workspace(app).clipboard.request = [&clip](std::vector<std::string> mimes) {
        ++clip.requests;
        clip.asked = std::move(mimes);
    };
    return app;
}

// Writes straight into the tiles, adding them where needed, without an undo step or a new
// revision, so the counts in a test belong to the command alone. The four bytes must be
// premultiplied, with no colour above the alpha. The right and bottom edges of the rectangle are
// exclusive.
void paint_rect(Document& doc, size_t layer, Rect r, std::array<uint8_t, 4> premultiplied) {
    for (int32_t y = r.y0; y < r.y1; ++y) {
        for (int32_t x = r.x0; x < r.x1; ++x) {
            Tile& t = layer_tile_mut(doc.layers[layer], x >> TILE_SHIFT, y >> TILE_SHIFT);
            std::copy(premultiplied.begin(), premultiplied.end(), &t.px[tile_index(x, y) * 4]);
        }
    }
}

// Passes the command as a number, so a code that has no command, such as 99, can be tried as well.
void run(App& app, SelectionCommand c, int32_t amount = 0) {
    selection_command(app, uint32_t(c), amount, 1.0);
}

// What each selection-only command does with and without a selection: the undo steps it takes,
// whether a selection is left, and that the drawing is never marked modified by them.
TEST(SelectionCommand, SelectionOnlyCommandsByPrecondition) {
    const struct {
        SelectionCommand command;
        int32_t amount;
        bool with_selection;
        size_t undo_steps;
        bool selection_after;
    } cases[] = {
        {SelectionCommand::SelectAll, 0, false, 1, true},
        {SelectionCommand::Deselect, 0, false, 0, false},
        {SelectionCommand::Deselect, 0, true, 1, false},
        {SelectionCommand::Invert, 0, false, 1, true},  // everything
        {SelectionCommand::GrowShrink, 4, false, 0, false},
        {SelectionCommand::GrowShrink, -3, true, 1, true},
        {SelectionCommand::Feather, 6, false, 0, false},
        {SelectionCommand::Feather, 6, true, 1, true},
        {SelectionCommand::FromLayerAlpha, 0, false, 1, false},  // an empty layer selects nothing
        {SelectionCommand(99), 0, true, 0, true},                // no such command
    };
    // Each row gets a new app, so the undo steps and the revision, which starts at 1, count from
    // the same state.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.command));
        FakeClipboard clip;
        App app = app_with_drawing(clip);
        OpenDrawing& d = *app.drawing;
        if (c.with_selection) {
            // One byte per canvas pixel, row by row. The selected area is 70 x 50, large enough to
            // be left over after shrinking by 3. Setting it directly takes no undo step.
            std::vector<uint8_t> mask(300 * 200, 0);
            for (int y = 50; y < 100; ++y)
                for (int x = 50; x < 120; ++x) mask[size_t(y) * 300 + x] = 255;
            set_selection_from_mask(d.document, mask);
        }
        run(app, c.command, c.amount);
        EXPECT_EQ(d.undo_stack.size(), c.undo_steps);
        EXPECT_EQ(d.revision, 1 + c.undo_steps);
        EXPECT_EQ(d.document.selection.has_value(), c.selection_after);
        EXPECT_FALSE(d.modified);
    }
}

TEST(SelectionCommand, InvertWithoutSelectionSelectsEverything) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    run(app, SelectionCommand::Invert);
    // The bounds end at the canvas edge, not at the edge of the 256-pixel tiles that hold the
    // selection.
    EXPECT_EQ(selection_bounds(*app.drawing->document.selection), (Rect{0, 0, 300, 200}));
}

TEST(SelectionCommand, NothingRunsWhileAStrokeIsLive) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    OpenDrawing& d = *app.drawing;
    paint_rect(d.document, 0, {0, 0, 10, 10}, {255, 0, 0, 255});
    test::start_fake_stroke(d, stroke_new(Brush{}, {}, false, false, 300, 200));
    for (uint32_t code = 0; code <= 7; ++code) selection_command(app, code, 4, 1.0);
    run(app, SelectionCommand::Cut);
    // No step, no selection and the painted tile still in place show that the clearing half of Cut
    // was held back too.
    EXPECT_TRUE(d.undo_stack.empty());
    EXPECT_FALSE(d.document.selection);
    EXPECT_EQ(d.document.layers[0].tiles.size(), 1u);
    // Cut still copied.
    EXPECT_EQ(clip.offered.size(), 2u);
}

TEST(SelectionCommand, ClearAndFillRefuseALockedLayer) {
    for (const SelectionCommand c :
         {SelectionCommand::Clear, SelectionCommand::Fill, SelectionCommand::Cut}) {
        FakeClipboard clip;
        App app = app_with_drawing(clip);
        OpenDrawing& d = *app.drawing;
        // This square takes one tile. A Clear that got through would leave none, and a Fill of the
        // whole 300 x 200 canvas would need two, so a count of 1 rules out both.
        paint_rect(d.document, 0, {0, 0, 10, 10}, {255, 0, 0, 255});
        d.document.layers[0].locked = true;
        run(app, c);
        EXPECT_EQ(app.status.text, "This layer is locked.");
        EXPECT_TRUE(d.undo_stack.empty());
        EXPECT_EQ(d.document.layers[0].tiles.size(), 1u);
        // Cut copies before it clears.
        EXPECT_EQ(clip.offered.size(), c == SelectionCommand::Cut ? 2u : 0u);
    }
}

TEST(SelectionCommand, ClearWithoutSelectionEmptiesTheLayer) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    OpenDrawing& d = *app.drawing;
    paint_rect(d.document, 0, {0, 0, 300, 200}, {255, 0, 0, 255});
    d.document.layers[0].alpha_lock = true;  // does not hold Clear back
    run(app, SelectionCommand::Clear);
    // Clearing drops the tiles; it does not leave transparent ones behind.
    EXPECT_TRUE(d.document.layers[0].tiles.empty());
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(d.undo_stack.size(), 1u);
}

TEST(SelectionCommand, FillPaintsTheSelectionAndKeepsTheColour) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    OpenDrawing& d = *app.drawing;
    app.settings.color = {0, 0, 255};
    // Emptied first, so that the front entry checked below can only come from the Fill.
    app.settings.recent_colors.clear();
    std::vector<uint8_t> mask(300 * 200, 0);
    // Selects the single pixel (7, 5), which gives the bounds {7, 5, 8, 6} because the far edges
    // are exclusive.
    mask[size_t(5) * 300 + 7] = 255;
    set_selection_from_mask(d.document, mask);
    run(app, SelectionCommand::Fill);
    EXPECT_EQ(layer_content_bounds(d.document.layers[0].tiles), (Rect{7, 5, 8, 6}));
    EXPECT_TRUE(d.modified);
    ASSERT_FALSE(app.settings.recent_colors.empty());
    EXPECT_EQ(app.settings.recent_colors.front(), (Rgb{0, 0, 255}));
}

TEST(CopyToClipboard, MessagesAndTheCopyOrigin) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    // Nothing painted, and a white paper, which a merged copy leaves out.
    EXPECT_EQ(copy_to_clipboard(app, false), "Nothing to copy here.");
    EXPECT_EQ(copy_to_clipboard(app, true), "Nothing to copy here.");
    // A copy that finds nothing sets no origin and offers nothing, so the clipboard keeps what it
    // had.
    EXPECT_FALSE(workspace(app).copy_origin);
    EXPECT_TRUE(clip.offered.empty());

    Document& doc = app.drawing->document;
    paint_rect(doc, 0, {250, 40, 290, 190}, {0, 128, 0, 128});  // across two tiles
    EXPECT_EQ(copy_to_clipboard(app, false), std::nullopt);
    ASSERT_TRUE(workspace(app).copy_origin);
    // The origin is the top left corner and size of the copied content in canvas pixels; 290 - 250
    // = 40 wide shows that the parts from both tiles were joined. A later paste of the same size
    // goes back there.
    EXPECT_EQ(workspace(app).copy_origin->x, 250);
    EXPECT_EQ(workspace(app).copy_origin->y, 40);
    EXPECT_EQ(workspace(app).copy_origin->width, 40);
    EXPECT_EQ(workspace(app).copy_origin->height, 150);

    // Selected elsewhere: nothing to copy, and the origin stays.
    std::vector<uint8_t> mask(300 * 200, 0);
    // Selects only pixel (0, 0), where the layer is empty.
    mask[0] = 255;
    set_selection_from_mask(doc, mask);
    EXPECT_EQ(copy_to_clipboard(app, false), "Nothing to copy here.");
    EXPECT_EQ(workspace(app).copy_origin->x, 250);

    // The clipboard's refusal is handed on as it is; the origin is updated already.
    doc.selection.reset();
    // With pixel (0, 0) painted, the content starts at x = 0, so the origin changes from 250 to 0
    // although the offer is refused.
    paint_rect(doc, 0, {0, 0, 1, 1}, {255, 255, 255, 255});
    clip.refusal = "Unknown error while interacting with the clipboard: busy";
    EXPECT_EQ(copy_to_clipboard(app, false), clip.refusal);
    EXPECT_EQ(workspace(app).copy_origin->x, 0);
    // Without any clipboard a copy fails with the same kind of message.
    workspace(app).clipboard = {};
    EXPECT_EQ(copy_to_clipboard(app, false),
              "Unknown error while interacting with the clipboard: no clipboard");
}

// The offered formats decode to the copied pixels: the PNG, and the BMP through the bounded DIB
// reader after its file header.
TEST(CopyToClipboard, OfferedFormatsHoldTheCroppedStraightPicture) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    Document& doc = app.drawing->document;
    paint_rect(doc, 0, {20, 30, 23, 32}, {100, 50, 0, 200});
    // Empties the last pixel of the 3 x 2 block. The others still span both rows and all three
    // columns, so the copy stays 3 x 2 with a transparent corner.
    paint_rect(doc, 0, {22, 31, 23, 32}, {0, 0, 0, 0});
    std::vector<uint8_t> mask(300 * 200, 255);
    mask[size_t(30) * 300 + 20] = 128;  // half of the first pixel
    set_selection_from_mask(doc, mask);
    run(app, SelectionCommand::Copy);
    ASSERT_EQ(clip.offered.size(), 2u);
    EXPECT_EQ(clip.offered[0].mime, "image/png");
    EXPECT_EQ(clip.offered[1].mime, "image/bmp");
    // Decoded under the same limit that pasting uses.
    Result<RgbaImage> png = decode_png(clip.offered[0].bytes, PASTE_PICTURE_LIMIT);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->width, 3u);
    EXPECT_EQ(png->height, 2u);
    // Straight colour: 100 / 200 * 255 = 128 (rounded), 50 / 200 * 255 = 64.
    EXPECT_EQ(std::vector<uint8_t>(png->pixel(1, 0), png->pixel(1, 0) + 4),
              (std::vector<uint8_t>{128, 64, 0, 200}));
    EXPECT_EQ(png->pixel(0, 0)[3], 100);  // (200 * 128 + 127) / 255
    EXPECT_EQ(png->pixel(2, 1)[3], 0);
    const std::vector<uint8_t>& bmp = clip.offered[1].bytes;
    ASSERT_GT(bmp.size(), BMP_FILE_HEADER_SIZE);
    // A DIB starts right after the BMP file header, so those bytes are skipped. Equal pixels mean
    // that the BMP carries the alpha too.
    Result<RgbaImage> dib =
        decode_dib(std::span(bmp).subspan(BMP_FILE_HEADER_SIZE), PASTE_PICTURE_LIMIT);
    ASSERT_TRUE(dib.ok());
    EXPECT_EQ(dib->pixels, png->pixels);
}

TEST(CopyToClipboard, MergedCopyIsTheVisiblePictureCutToItsContent) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    Document& doc = app.drawing->document;
    add_layer(doc, "top");
    paint_rect(doc, 0, {10, 10, 20, 20}, {255, 0, 0, 255});
    paint_rect(doc, 1, {15, 15, 30, 20}, {0, 0, 255, 255});
    // The lower layer is active, so the blue of the upper one can reach the copy only through the
    // merging.
    doc.active = 0;
    run(app, SelectionCommand::CopyMerged);
    ASSERT_TRUE(workspace(app).copy_origin);
    EXPECT_EQ(workspace(app).copy_origin->x, 10);
    // The two rectangles together span x from 10 to 30 and y from 10 to 20.
    EXPECT_EQ(workspace(app).copy_origin->width, 20);
    EXPECT_EQ(workspace(app).copy_origin->height, 10);
    Result<RgbaImage> png = decode_png(clip.offered[0].bytes, PASTE_PICTURE_LIMIT);
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->pixel(0, 0)[0], 255);   // the red of the layer below
    // Picture pixel (10, 9) is canvas (20, 19), which only the blue covers. Pixel (19, 0) is
    // canvas (29, 10), which neither covers, and its alpha of 0 shows that the paper was left out.
    EXPECT_EQ(png->pixel(10, 9)[2], 255);  // the blue on top
    EXPECT_EQ(png->pixel(19, 0)[3], 0);    // inside the bounds, yet empty
}

TEST(Paste, PlacementTable) {
    const struct {
        std::optional<CopyOrigin> origin;
        uint32_t w, h;
        std::array<int32_t, 2> at;
    } cases[] = {
        {std::nullopt, 60, 40, {120, 80}},                  // centred
        {CopyOrigin{5, 7, 60, 40}, 60, 40, {5, 7}},         // back where it was copied
        {CopyOrigin{5, 7, 60, 41}, 60, 40, {120, 80}},      // another size: centred
        {std::nullopt, 61, 41, {119, 79}},                  // halves truncated
        {std::nullopt, 500, 301, {-100, -50}},              // larger: toward zero, negative
        {std::nullopt, 4000000000u, 1, {-1999999850, 99}},  // no wrap-around
    };
    // The origin counts only if both its width and height match the pasted picture; otherwise each
    // side is (canvas - picture) / 2, cut toward zero. 300 - 61 = 239 gives 119, and 200 - 301 =
    // -101 gives -50. A width of 4000000000 doesn't fit into 32 signed bits, so the difference
    // needs a wider type.
    for (const auto& c : cases) {
        EXPECT_EQ(paste_position(c.origin, 300, 200, c.w, c.h), c.at) << c.w << "x" << c.h;
    }
}

TEST(Paste, AsksTheClipboardAndPastesItsAnswerAsANewLayer) {
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    OpenDrawing& d = *app.drawing;
    add_layer(d.document, "second");
    // With a layer above the active one, a paste at the top of the stack would land at index 2,
    // not 1.
    d.document.active = 0;
    run(app, SelectionCommand::Paste);
    EXPECT_EQ(clip.requests, 1);
    EXPECT_EQ(clip.asked, (std::vector<std::string>{"image/png", "image/bmp"}));
    EXPECT_TRUE(d.undo_stack.empty());  // nothing until the answer comes

    RgbaImage green = RgbaImage::blank(4, 2);
    for (size_t i = 0; i < green.pixels.size(); i += 4)
        green.pixels[i + 1] = green.pixels[i + 3] = 255;
    // Everything is selected before the answer comes, to show that the paste drops the selection
    // and that this takes no undo step of its own.
    std::vector<uint8_t> mask(300 * 200, 255);
    set_selection_from_mask(d.document, mask);
    paste_answer(app, {"image/bmp", *encode_bmp_v5(green)}, 1.0);
    ASSERT_EQ(d.document.layers.size(), 3u);
    EXPECT_EQ(d.document.active, 1u);  // directly above the layer that was active
    EXPECT_EQ(d.document.layers[1].name, "Pasted");
    // No copy came before, so the 4 x 2 picture is centred: (300 - 4) / 2 = 148 and (200 - 2) / 2
    // = 99.
    EXPECT_EQ(layer_content_bounds(d.document.layers[1].tiles), (Rect{148, 99, 152, 101}));
    EXPECT_FALSE(d.document.selection);
    EXPECT_EQ(d.undo_stack.size(), 1u);
    EXPECT_TRUE(d.modified);
    // The paste also switches to Transform.
    EXPECT_EQ(workspace(app).tool, Tool::Transform);
}

TEST(Paste, AnswersWithoutAPictureSaySo) {
    const std::vector<uint8_t> png = *encode_png(RgbaImage::blank(2, 2));
    std::vector<uint8_t> bmp = *encode_bmp_v5(RgbaImage::blank(2, 2));
    std::vector<uint8_t> huge_bmp = bmp;
    // Offset 4 of the header after the file header is the lowest byte of the width, so 2 becomes
    // 255 while the pixel data still fits 2 x 2.
    huge_bmp[BMP_FILE_HEADER_SIZE + 4] = 0xff;  // a width the bytes don't hold
    const struct {
        const char* mime;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", {}},                                                          // neither format
        {"image/png", {1, 2, 3}},                                          // not a PNG
        {"image/png", std::vector<uint8_t>(png.begin(), png.end() - 20)},  // cut short
        {"image/bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 40)},
        {"image/bmp", huge_bmp},
        {"text/plain", png},
    };
    // The first 40 bytes of the BMP end inside its picture header. The text/plain row holds a
    // complete PNG, so it is the type that decides, not the bytes.
    for (const auto& c : cases) {
        FakeClipboard clip;
        App app = app_with_drawing(clip);
        paste_answer(app, {c.mime, c.bytes}, 1.0);
        EXPECT_EQ(app.status.text, "The clipboard has no image.") << c.mime;
        EXPECT_EQ(app.drawing->document.layers.size(), 1u);
    }
    // A good picture while a stroke is live is dropped without a word.
    FakeClipboard clip;
    App app = app_with_drawing(clip);
    // The same PNG would be pasted at any other time. During a stroke it adds no layer, and the
    // status stays empty because the picture itself is fine.
    test::start_fake_stroke(*app.drawing, stroke_new(Brush{}, {}, false, false, 300, 200));
    paste_answer(app, {"image/png", png}, 1.0);
    EXPECT_FALSE(app.status.text);
    EXPECT_EQ(app.drawing->document.layers.size(), 1u);
}

}  // namespace
}  // namespace ivelorn
