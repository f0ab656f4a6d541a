/*
 * Checks what happens to unsaved work when a drawing or the window closes, and what dropped files
 * do. A close request either goes through or opens a question, and the answer cancels, discards,
 * or starts a save that finishes later. That is why tests which save call settle_saves before they
 * look at the result. Failed saves must leave the drawing modified, so that the next close asks
 * again. The drop tests add pictures as layers and open documents, and the last test runs the
 * question window in a toolkit frame without a real window.
 */
#include "app/closing.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>

#include "app/app.h"
#include "app/canvas_test_util.h"
#include "app/document_commands.h"
#include "app/documents_test_util.h"
#include "app/qa/qa_state.h"
#include "app/workers.h"
#include "app/workspace/workspace.h"
#include "engine/layer_ops.h"
#include "files/native_document.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

using test::button;
using test::moved;
using test::run;
using test::settle_saves;
using test::TempConfigDir;
using test::touch;

TEST(WindowClose, ClosesAtOnceWithoutUnsavedChanges) {
    App app;
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Close);  // home screen
    new_document(app, 10, 10);
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Close);
    touch(app);
    app.qa->commands.emplace();  // a QA run never asks
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Close);
    EXPECT_FALSE(app.close_question_open);
}

// While the question is open, a second request to close the window counts as consent, so the user
// can always get out.
TEST(WindowClose, UnsavedChangesAskAndASecondRequestCloses) {
    App app;
    new_document(app, 10, 10);
    touch(app);
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Keep);
    EXPECT_TRUE(app.close_question_open);
    EXPECT_TRUE(app.close_from_window);
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Close);

    // Cancel keeps everything and forgets the request.
    EXPECT_FALSE(answer_close_question(app, CloseChoice::Cancel));
    EXPECT_FALSE(app.close_question_open);
    EXPECT_FALSE(app.close_from_window);
    EXPECT_TRUE(app.drawing && app.drawing->modified);
    // The drawing is still modified and the earlier request is forgotten, so this counts as a
    // first request and asks again.
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Keep);
}

TEST(CloseQuestion, DontSaveDeletesTheRecoveryFile) {
    TempConfigDir cfg;
    // The question can come from the window or from closing the drawing; both must clean up alike
    // and differ only in the answer's result.
    for (const bool from_window : {false, true}) {
        App app;
        new_document(app, 10, 10);
        touch(app);
        // The content does not matter, only that the file exists before the answer and is gone
        // after it.
        std::ofstream(cfg.recovery()) << "x";
        workspace(app).popup = Popup::Layers;
        if (from_window) {
            ASSERT_EQ(window_close_requested(app), WindowCloseAction::Keep);
        } else {
            request_close_drawing(app);
        }
        ASSERT_TRUE(app.close_question_open);
        // The result tells the caller whether to close the window, so it is true just when the
        // window raised the question.
        EXPECT_EQ(answer_close_question(app, CloseChoice::DontSave), from_window);
        EXPECT_FALSE(app.drawing);
        EXPECT_EQ(workspace(app).popup, Popup::None);
        EXPECT_FALSE(std::filesystem::exists(cfg.recovery()));
    }
}

TEST(CloseQuestion, SaveFromGalleryClosesAfterTheSave) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    // With a path already set, Save can start at once instead of asking for a file name.
    app.drawing->path = cfg.dir / "g.ivelorn";
    touch(app);
    request_close_drawing(app);
    EXPECT_FALSE(answer_close_question(app, CloseChoice::Save));
    // The answer only notes that the drawing should close. The closing happens when the finished
    // save is taken in.
    EXPECT_TRUE(app.close_after_save);
    ASSERT_TRUE(app.drawing);  // still open while the save runs
    settle_saves(app, 1.0);
    EXPECT_FALSE(app.drawing);
    EXPECT_TRUE(std::filesystem::exists(cfg.dir / "g.ivelorn"));
}

TEST(CloseQuestion, SaveWithoutPathOpensSaveAs) {
    App app;
    new_document(app, 10, 10);
    touch(app);
    request_close_drawing(app);
    answer_close_question(app, CloseChoice::Save);
    // Without a path there is nowhere to write, so the answer leads to a Save As dialog.
    EXPECT_EQ(app.pending_dialog.kind, FileDialogKind::SaveAs);
}

TEST(CloseQuestion, AFailedSaveAfterAWindowCloseAsksAgain) {
    TempConfigDir cfg;
    // An ordinary file is used below as if it were a folder. Nothing can be created inside it, so
    // the save is sure to fail.
    const auto blocker = cfg.dir / "file";
    std::ofstream(blocker) << "x";
    App app;
    new_document(app, 10, 10);
    app.drawing->path = blocker / "d.ivelorn";
    touch(app);
    ASSERT_EQ(window_close_requested(app), WindowCloseAction::Keep);
    EXPECT_FALSE(answer_close_question(app, CloseChoice::Save));
    EXPECT_FALSE(app.close_after_save);  // raised by the window: the window stays open
    settle_saves(app, 2.0);
    ASSERT_TRUE(app.status.text);
    // rfind with position 0 tests for a prefix. The rest of the message depends on the error and
    // is left unchecked.
    EXPECT_EQ(app.status.text->rfind("Couldn't save: ", 0), 0u);
    ASSERT_TRUE(app.drawing);
    // The flag may be cleared only by a save that succeeded; otherwise the next close would drop
    // the changes without asking.
    EXPECT_TRUE(app.drawing->modified);
    // The next window close must not throw the changes away.
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Keep);
    EXPECT_TRUE(app.close_question_open);
}

TEST(CloseQuestion, ASuccessfulSaveAfterAWindowCloseLetsTheNextCloseThrough) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    app.drawing->path = cfg.dir / "w.ivelorn";
    touch(app);
    ASSERT_EQ(window_close_requested(app), WindowCloseAction::Keep);
    answer_close_question(app, CloseChoice::Save);
    settle_saves(app, 1.0);
    // Since the window raised the question, the save must not close the drawing as it does when
    // the gallery asked.
    ASSERT_TRUE(app.drawing);  // the window stays open after the save
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Close);
}

TEST(WindowClose, ARequestDuringTheSaveWaitsAndChecksAgain) {
    TempConfigDir cfg;
    const auto blocker = cfg.dir / "file";
    std::ofstream(blocker) << "x";
    App app;
    new_document(app, 10, 10);
    app.drawing->path = blocker / "d.ivelorn";
    touch(app);
    ASSERT_EQ(window_close_requested(app), WindowCloseAction::Keep);
    answer_close_question(app, CloseChoice::Save);
    // The save is deliberately left unsettled here, so that the next request arrives while it is
    // running.
    ASSERT_TRUE(save_in_flight(app));
    // The window waits for the save; when it has failed the changes are asked about again.
    EXPECT_EQ(window_close_requested(app), WindowCloseAction::Close);
    settle_saves(app, 1.0);
    // The first Close was given before the outcome was known. Asked again after the failure, the
    // app finds the drawing still modified and takes the decision back.
    EXPECT_EQ(close_after_saves(app), WindowCloseAction::Keep);
    EXPECT_TRUE(app.close_question_open);
    // Nothing unsaved: the waiting close goes through.
    app.close_question_open = false;
    // Clearing the flag by hand stands for a save that worked, without running a second one.
    app.drawing->modified = false;
    EXPECT_EQ(close_after_saves(app), WindowCloseAction::Close);
}

TEST(RequestCloseDrawing, WithoutChangesClosesAtOnce) {
    App app;
    new_document(app, 10, 10);
    workspace(app).popup = Popup::Menu;
    request_close_drawing(app);
    EXPECT_FALSE(app.drawing);
    EXPECT_FALSE(app.close_question_open);
    EXPECT_EQ(workspace(app).popup, Popup::None);
}

std::filesystem::path write_png(const std::filesystem::path& path, uint32_t w, uint32_t h) {
    RgbaImage img = RgbaImage::blank(w, h);
    // Four bytes make a pixel: red is set to 200 and alpha to 255, so the picture is opaque right
    // up to its edges.
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = 200;
        img.pixels[i + 3] = 255;
    }
    auto png = encode_png(img);
    // Binary mode keeps Windows from rewriting newline bytes inside the PNG. The stream closes as
    // the function returns, so the caller finds a complete file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    return path;
}

TEST(DropFiles, APictureBecomesACentredLayerAboveTheActiveOne) {
    TempConfigDir cfg;
    App app;
    new_document(app, 1000, 800);
    // With a second layer on top and the lower one active, a picture placed above the active layer
    // lands at index 1 and not at the end.
    app.drawing->document.layers.push_back(layer_new(9, "top"));
    app.drawing->document.active = 0;
    drop_files(app, {write_png(cfg.dir / "stamp.png", 100, 100).string()});
    const Document& doc = app.drawing->document;
    ASSERT_EQ(doc.layers.size(), 3u);
    EXPECT_EQ(doc.active, 1u);
    EXPECT_EQ(doc.layers[1].name, "stamp");
    EXPECT_EQ(doc.layers[2].name, "top");
    const RgbaImage pic = layer_to_image(doc.width, doc.height, doc.layers[1].tiles);
    // The 100 x 100 picture starts at (1000 - 100) / 2 = 450 and (800 - 100) / 2 = 350, and so
    // ends at (549, 449). The two checks after these look one pixel outside.
    EXPECT_EQ(pic.pixel(450, 350)[3], 255);
    EXPECT_EQ(pic.pixel(549, 449)[3], 255);
    EXPECT_EQ(pic.pixel(449, 350)[3], 0);
    EXPECT_EQ(pic.pixel(550, 449)[3], 0);
    EXPECT_TRUE(app.drawing->modified);
    EXPECT_EQ(app.drawing->revision, 2u);
    EXPECT_EQ(app.drawing->undo_stack.size(), 1u);
    ASSERT_TRUE(undo_step(*app.drawing));
    EXPECT_EQ(app.drawing->document.layers.size(), 2u);
}

// A live stroke owns the drawing until its release: a picture dropped meanwhile is ignored, and
// the stroke lands on its own layer as one undo step.
TEST(DropFiles, APictureDroppedDuringAStrokeIsIgnored) {
    TempConfigDir cfg;
    App app;
    new_document(app, 400, 300);
    const auto png = write_png(cfg.dir / "stamp.png", 100, 100);
    run(app, {moved(100, 100), button(true, 100, 100)});
    run(app, {moved(200, 150)});
    ASSERT_TRUE(stroke_is_live(*app.drawing));
    // Dropped between drag and release. A layer inserted now would shift the indexes and the undo
    // stack under the stroke.
    drop_files(app, {png.string()});
    run(app, {button(false, 200, 150)});
    const OpenDrawing& d = *app.drawing;
    ASSERT_EQ(d.document.layers.size(), 1u);
    EXPECT_EQ(d.document.active, 0u);
    EXPECT_FALSE(d.document.layers[0].tiles.empty());
    EXPECT_EQ(d.undo_stack.size(), 1u);
    // After the release a drop is taken again.
    drop_files(app, {png.string()});
    EXPECT_EQ(app.drawing->document.layers.size(), 2u);
}

TEST(DropFiles, RefusalsStayUntilReplaced) {
    TempConfigDir cfg;
    App app;
    new_document(app, 50, 50);
    touch(app);
    // The extension is in capitals, and the refusal below still treats the file as a document, so
    // case does not matter.
    const auto doc_path = cfg.dir / "OTHER.IVELORN";
    ASSERT_TRUE(save_document(document_new(5, 5), doc_path));
    drop_files(app, {doc_path.string()});
    EXPECT_EQ(app.status.text, "Save or close this drawing first.");
    // The message answers a drop that did nothing, so it has no end time and stays until another
    // replaces it.
    EXPECT_EQ(app.status.expires_at, NEVER_EXPIRES);
    EXPECT_EQ(app.drawing->document.width, 50u);

    const auto text = cfg.dir / "notes.txt";
    std::ofstream(text) << "hello";
    const size_t layers = app.drawing->document.layers.size();
    drop_files(app, {text.string()});
    EXPECT_EQ(app.status.text, "Couldn't open " + text.string() + ": not an image");
    EXPECT_EQ(app.status.expires_at, NEVER_EXPIRES);
    // A file that cannot be read as a picture must fail before the drawing is touched: no layer
    // and no undo step.
    EXPECT_EQ(app.drawing->document.layers.size(), layers);
    EXPECT_TRUE(app.drawing->undo_stack.empty());
}

TEST(DropFiles, ADocumentOnTheHomeScreenOpens) {
    TempConfigDir cfg;
    App app;
    // The last extension decides; the PSD in the middle of the name must not change how the file
    // is opened.
    const auto doc_path = cfg.dir / "home.PSD.ivelorn";
    ASSERT_TRUE(save_document(document_new(7, 5), doc_path));
    drop_files(app, {doc_path.string()});
    ASSERT_TRUE(app.drawing);
    EXPECT_EQ(app.drawing->document.width, 7u);
    EXPECT_EQ(app.drawing->path, doc_path);
}

}  // namespace
}  // namespace ivelorn

namespace ivelorn {
namespace {

// The question laid out in a headless toolkit frame: the buttons are there, Escape cancels.
TEST(CloseQuestionWindow, EscapeCancels) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    // Keeps the toolkit from writing its settings file into the working folder.
    io.IniFilename = nullptr;
    io.KeyMap[ImGuiKey_Escape] = 27;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which the toolkit needs before NewFrame. The
    // values returned are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    App app;
    std::optional<CloseChoice> choice;
    // Frames 0 to 2 run without a key, so the window is open and laid out before Escape goes down
    // in frame 3. The toolkit reports a press when a key changes from up to down.
    for (int frame = 0; frame < 4 && !choice; ++frame) {
        io.KeysDown[27] = frame == 3;
        ImGui::NewFrame();
        choice = close_question_window(app);
        // In the frame that gives an answer the popup may already be closed, so a choice also
        // satisfies the check.
        EXPECT_TRUE(ImGui::IsPopupOpen("close-question") || choice);
        ImGui::Render();
    }
    // If Escape were missed, the loop would end with no choice, which also fails here.
    EXPECT_EQ(choice, CloseChoice::Cancel);
    ImGui::DestroyContext();
}

}  // namespace
}  // namespace ivelorn
