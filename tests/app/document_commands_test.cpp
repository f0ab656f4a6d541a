/*
 * Exercises the commands that create, open, save and export drawings, and the file dialogs that
 * lead to them. A dialog's answer is mostly handed straight to take_dialog_result; the last test
 * goes the longer way through a polled dialog task. Saves and exports run in the background, so a
 * test must call settle_saves before it looks at the file, the status text or the modified flag.
 * Tests that write files use a temporary configuration folder, which also receives the settings
 * with the recent list.
 */
#include "app/document_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "app/autosave.h"
#include "app/documents_test_util.h"
#include "app/workers.h"
#include "app/workspace/workspace.h"
#include "engine/pixel_memory.h"
#include "files/native_document.h"
#include "files/png_decode.h"
#include "files/settings.h"

namespace ivelorn {
namespace {

using test::settle_saves;
using test::TempConfigDir;
using test::touch;

TEST(PathHasExtension, Table) {
    struct Case {
        const char* path;
        bool has;
    };
    // Only a dot inside the last part of the path counts, and not a leading one: "/a.d/b" and
    // "/a/.hidden" have no extension. A trailing dot does count, as in "/a/b.".
    const Case cases[] = {{"/a/b.png", true}, {"/a/b", false},   {"/a/.hidden", false},
                          {"/a/..", false},   {"/a/", false},    {"", false},
                          {"/a/b.", true},    {"/a.d/b", false}, {"x.tar.gz", true}};
    for (const Case& c : cases) EXPECT_EQ(path_has_extension(c.path), c.has) << c.path;
}

TEST(FileDialogRequest, FiltersAndSuggestedNames) {
    App app;
    const auto open = file_dialog_request(app, FileDialogKind::Open);
    EXPECT_FALSE(open.save);
    ASSERT_EQ(open.filters.size(), 1u);
    EXPECT_EQ(open.filters[0].name, "Drawings & images");
    EXPECT_EQ(open.filters[0].extensions,
              (std::vector<std::string>{"ivelorn", "png", "jpg", "jpeg", "webp", "psd", "psb",
                                        "bmp", "gif", "tif", "tiff"}));

    // A new drawing has no path yet, so the suggestion falls back to "Untitled".
    new_document(app, 64, 64);
    const auto save_as = file_dialog_request(app, FileDialogKind::SaveAs);
    EXPECT_TRUE(save_as.save);
    EXPECT_EQ(save_as.suggested_name, "Untitled.ivelorn");
    ASSERT_EQ(save_as.filters.size(), 1u);
    EXPECT_EQ(save_as.filters[0].extensions, std::vector<std::string>{"ivelorn"});

    // With a path, the suggestion keeps the stem and swaps the extension: cat.ivelorn becomes
    // cat.png.
    app.drawing->path = "/x/cat.ivelorn";
    const auto plain = file_dialog_request(app, FileDialogKind::Export);
    EXPECT_EQ(plain.suggested_name, "cat.png");
    ASSERT_EQ(plain.filters.size(), 4u);
    EXPECT_EQ(plain.filters[0].name, "PNG");

    // Being a flip-book puts GIF in front of the four still formats, which makes five filters, and
    // the suggested name follows the first one.
    app.drawing->document.anim = Anim{};
    const auto flip = file_dialog_request(app, FileDialogKind::Export);
    EXPECT_EQ(flip.suggested_name, "cat.gif");
    ASSERT_EQ(flip.filters.size(), 5u);
    EXPECT_EQ(flip.filters[0].name, "GIF");
    EXPECT_EQ(flip.filters[1].name, "PNG");
}

TEST(NewDocument, ClosesPopupSelectsBrushAndRemembersSize) {
    App app;
    workspace(app).popup = Popup::Layers;
    workspace(app).tool = Tool::Smudge;
    // The serial has to change with each replaced drawing, so the old value is kept for
    // comparison.
    const uint64_t serial = app.drawing_serial;
    new_document(app, 300, 200);
    ASSERT_TRUE(app.drawing);
    EXPECT_EQ(app.drawing->document.width, 300u);
    EXPECT_FALSE(app.drawing->path);
    EXPECT_EQ(workspace(app).popup, Popup::None);
    EXPECT_EQ(workspace(app).tool, Tool::Brush);
    EXPECT_EQ(app.settings.last_size, (std::array<uint32_t, 2>{300, 200}));
    EXPECT_NE(app.drawing_serial, serial);
}

// A drawing created or opened tops the tile memory up on a thread of its own; the App the
// program makes asks for it, and without a drawing nothing is touched.
TEST(NewDocument, WarmsTileMemoryInTheBackground) {
    constexpr size_t BYTES = size_t{8} << 20;
    App app;
    app.warm_pixel_bytes = BYTES;
    replace_drawing(app, std::nullopt);                     // the home screen
    // The pool belongs to the process and not to an App, so this holds only while no earlier test
    // in the same process has warmed it to 8 MiB.
    EXPECT_LT(pixel_pool_stats().ready_tile_bytes, BYTES);  // (a fresh process has none)
    new_document(app, 64, 64);
    // The limit only ends a hang: a loaded machine may keep the thread waiting a long time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (pixel_pool_stats().ready_tile_bytes < BYTES &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop may also end at the deadline, so the amount is read once more to tell success from
    // a timeout.
    EXPECT_GE(pixel_pool_stats().ready_tile_bytes, BYTES);
}

TEST(OpenFile, FailureKeepsTheDrawingAndTheMessageStays) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    touch(app);
    const auto bad = cfg.dir / "broken.ivelorn";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // open_file reads it.
    std::ofstream(bad) << "not a zip";
    open_file(app, bad);
    ASSERT_TRUE(app.drawing);
    // The flag set by touch shows that this is still the old drawing and not an empty replacement.
    EXPECT_TRUE(app.drawing->modified);
    ASSERT_TRUE(app.status.text);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // reason after the colon free.
    EXPECT_EQ(app.status.text->rfind("Couldn't open " + bad.string() + ": ", 0), 0u);
    EXPECT_EQ(app.status.expires_at, NEVER_EXPIRES);
    EXPECT_TRUE(app.settings.recent.empty());
}

TEST(OpenFile, NativeFileInCapitalsKeepsItsPathAndJoinsRecent) {
    TempConfigDir cfg;
    const auto file = cfg.dir / "Sketch.IVELORN";
    // Written without an App, so the file gets into the recent list only by being opened.
    ASSERT_TRUE(save_document(document_new(40, 30), file));
    App app;
    workspace(app).popup = Popup::Menu;
    open_file(app, file);
    ASSERT_TRUE(app.drawing);
    EXPECT_EQ(app.drawing->path, file);
    EXPECT_EQ(app.drawing->document.width, 40u);
    EXPECT_EQ(workspace(app).popup, Popup::None);
    ASSERT_FALSE(app.settings.recent.empty());
    EXPECT_EQ(app.settings.recent.front(), file);
    // The recent list is on disk at once.
    EXPECT_EQ(load_settings(cfg.dir).recent.front(), file);

    // Opening it again keeps it once, in front.
    open_file(app, file);
    EXPECT_EQ(app.settings.recent.size(), 1u);
}

TEST(SaveDrawing, WithoutPathStartsSaveAsAndWithPathSaves) {
    // Declared before the App and so destroyed after it: the folder outlasts the App that writes
    // there.
    TempConfigDir cfg;
    App app;
    save_drawing(app);  // no drawing: only a dialog kind would appear, and none does for SaveAs
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::None);

    new_document(app, 20, 20);
    save_drawing(app);
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::SaveAs);
    EXPECT_FALSE(save_in_flight(app));

    const auto file = cfg.dir / "a.ivelorn";
    // Nobody answers the dialog in this test, so the request is cleared by hand before the second
    // half.
    app.pending_dialog = {};
    app.drawing->path = file;
    touch(app);
    save_drawing(app);
    // The call only starts the write; the modified flag and the toast are checked after the
    // outcome is collected.
    EXPECT_TRUE(save_in_flight(app));
    settle_saves(app, 5.0);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_EQ(app.status.text, "Saved a.ivelorn");
    // The toast runs from the time given to settle_saves and lasts 2.5 seconds: 5.0 + 2.5 = 7.5.
    EXPECT_DOUBLE_EQ(app.status.expires_at, 7.5);
}

TEST(StartFileDialog, ANewDialogReplacesThePendingOne) {
    App app;
    new_document(app, 20, 20);
    // Neither dialog is answered here; the export request simply takes the place of the open one.
    open_dialog(app);
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::Open);
    export_dialog(app);
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::Export);
}

TEST(DialogResult, SaveAsWithoutExtensionSavesNative) {
    TempConfigDir cfg;
    App app;
    new_document(app, 20, 20);
    touch(app);
    take_dialog_result(app, FileDialogKind::SaveAs, {cfg.dir / "drawing"});
    settle_saves(app, 1.0);
    const auto file = cfg.dir / "drawing.ivelorn";
    // Reading the file back as a native document proves its format, which its mere existence would
    // not.
    EXPECT_TRUE(open_native_document(file));
    EXPECT_EQ(app.drawing->path, file);
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_EQ(app.settings.recent.front(), file);
    EXPECT_EQ(load_settings(cfg.dir).recent.front(), file);
}

TEST(DialogResult, SaveAsWithPictureNameIsAnExport) {
    TempConfigDir cfg;
    App app;
    new_document(app, 20, 20);
    touch(app);
    const auto file = cfg.dir / "picture.png";
    // The extension decides here and not the dialog kind: ".png" turns a Save As into an export.
    take_dialog_result(app, FileDialogKind::SaveAs, {file});
    settle_saves(app, 1.0);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(app.drawing->path);  // the next Save must not flatten the layers into it
    EXPECT_TRUE(app.drawing->modified);
    EXPECT_EQ(app.status.text, "Exported picture.png");
}

TEST(DialogResult, ExportWithoutExtensionWritesPngAndChangesNothing) {
    TempConfigDir cfg;
    App app;
    new_document(app, 20, 10);
    app.drawing->path = cfg.dir / "keep.ivelorn";
    touch(app);
    // An export doesn't save the drawing, so the recovery file has to survive it; its content
    // plays no part.
    std::ofstream(cfg.recovery()) << "x";
    take_dialog_result(app, FileDialogKind::Export, {cfg.dir / "shot"});
    settle_saves(app, 1.0);
    const auto file = cfg.dir / "shot.png";
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto png = decode_png(bytes, 1 << 20);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 20u);
    EXPECT_EQ(app.drawing->path, cfg.dir / "keep.ivelorn");
    EXPECT_TRUE(app.drawing->modified);
    EXPECT_TRUE(std::filesystem::exists(cfg.recovery()));
    EXPECT_EQ(app.status.text, "Exported shot.png");
}

TEST(DialogResult, CancelDoesNothingButForgetTheCloseAfterSave) {
    App app;
    new_document(app, 20, 20);
    touch(app);
    app.close_after_save = true;
    // An empty path is how a cancelled dialog reports itself. The flag must fall with it, or it
    // would still be set when some later save finishes.
    take_dialog_result(app, FileDialogKind::SaveAs, {});
    EXPECT_FALSE(app.close_after_save);
    EXPECT_FALSE(save_in_flight(app));
    EXPECT_TRUE(app.drawing);
}

}  // namespace
}  // namespace ivelorn

namespace ivelorn {
namespace {

// The road of a save: Save on a new drawing asks for a name, the typed name without extension is
// saved natively, the toast names it, the file is first in the recent list on disk and reopens.
TEST(RoadOfASave, NewDrawingSaveAsToastRecentAndReopen) {
    test::TempConfigDir cfg;
    App app;
    new_document(app, 120, 90);
    test::touch(app);
    save_drawing(app);
    ASSERT_EQ(app.pending_dialog.kind, FileDialogKind::SaveAs);
    // The dialog answers on the main loop; a frame polls it.
    auto answer = std::make_shared<platform::FileDialogAnswer>();
    app.pending_dialog.task = dialog_task(pick_file_task(answer));
    // The first poll finds no answer and must leave the request standing; the second, after the
    // answer, clears it and starts the save.
    poll_dialog_task(app, platform::Waker{});
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::SaveAs);  // still open
    platform::finish_file_dialog(*answer, cfg.dir / "road");
    poll_dialog_task(app, platform::Waker{});
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::None);
    ASSERT_TRUE(save_in_flight(app));
    test::settle_saves(app, 3.0);

    const auto file = cfg.dir / "road.ivelorn";
    EXPECT_EQ(app.status.text, "Saved road.ivelorn");
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_EQ(load_settings(cfg.dir).recent, std::vector<std::filesystem::path>{file});

    // A second App has nothing of the first in memory, so the size can only come from the file.
    App again;
    open_file(again, file);
    ASSERT_TRUE(again.drawing);
    EXPECT_EQ(again.drawing->document.width, 120u);
    EXPECT_EQ(again.drawing->path, file);
}

}  // namespace
}  // namespace ivelorn
