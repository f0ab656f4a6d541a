/*
 * Checks when an autosave comes due and what a finished save or export does to the App. Times are
 * plain seconds passed in by the tests, so minutes go by without waiting. The writing runs on
 * workers: wait_autosave waits for an autosave, while a save's outcome reaches the drawing, the
 * status text and the recent list through settle_saves or wait_for_saves. Files are written to a
 * temporary configuration folder.
 */
#include "app/autosave.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/app.h"
#include "app/closing.h"
#include "app/document_commands.h"
#include "app/documents_test_util.h"
#include "app/qa/qa_state.h"
#include "app/workers.h"
#include "files/native_document.h"

namespace ivelorn {
namespace {

using test::settle_saves;
using test::TempConfigDir;
using test::touch;
using test::wait_autosave;

TEST(Autosave, AMinuteAfterAChangeTheRecoveryFileOpens) {
    TempConfigDir cfg;
    App app;
    new_document(app, 300, 200);
    EXPECT_FALSE(autosave_due(app, 100.0));  // nothing changed
    touch(app);                              // changed at 10 s
    // The minute runs from the last autosave, or from 0 for a new drawing, and not from the
    // change: 59.9 is too early, 60.0 is due.
    EXPECT_FALSE(autosave_due(app, 59.9));
    maybe_autosave(app, 60.0);
    wait_autosave(app);
    auto recovered = open_native_document(cfg.recovery());
    ASSERT_TRUE(recovered) << recovered.error().message;
    EXPECT_EQ(recovered->width, 300u);
    // The stored time is the one passed to maybe_autosave, so the next autosave can come at 60 +
    // 60 = 120.
    EXPECT_EQ(app.drawing->autosave_time, 60.0);

    // Unchanged since: nothing more. A change at 70 s is saved at 120 s.
    EXPECT_FALSE(autosave_due(app, 200.0));
    touch(app);
    EXPECT_FALSE(autosave_due(app, 119.0));
    EXPECT_TRUE(autosave_due(app, 120.0));
}

// An idle window draws no frames: the frame asks for one when the autosave comes due.
TEST(Autosave, ChangesNotYetSavedAskForAFrameAtTheirTime) {
    TempConfigDir cfg;
    App app;
    EXPECT_EQ(autosave_wait(app, 5.0), std::nullopt);  // no drawing
    new_document(app, 30, 20);
    EXPECT_EQ(autosave_wait(app, 5.0), std::nullopt);  // nothing changed
    touch(app);
    // 60 - 10 = 50 s remain. After the autosave at 60 the next is due at 120, so at 70 the answer
    // is 50 again.
    EXPECT_EQ(autosave_wait(app, 10.0), 50.0);
    maybe_autosave(app, 60.0);
    EXPECT_EQ(autosave_wait(app, 60.0), std::nullopt);  // saved, or being saved
    wait_autosave(app);
    touch(app);
    EXPECT_EQ(autosave_wait(app, 70.0), 50.0);
    // Due while an earlier one still runs: look again shortly.
    app.autosave_busy->store(true);
    // Due since 120 but held back by the running autosave. A wait of 0 would ask for frame after
    // frame until the worker ends.
    EXPECT_EQ(autosave_wait(app, 130.0), 1.0);
    app.autosave_busy->store(false);
    app.qa->commands.emplace();  // a QA run draws frames of its own and never autosaves
    EXPECT_EQ(autosave_wait(app, 70.0), std::nullopt);
}

// Starts from a state in which an autosave is due, then puts up one obstacle at a time and removes
// it before the next, so that each refusal has one cause.
TEST(Autosave, HeldBackByQaRunsTheRunningAutosaveAndCleanDrawings) {
    App app;
    EXPECT_FALSE(autosave_due(app, 100.0));  // no drawing
    new_document(app, 10, 10);
    touch(app);
    EXPECT_TRUE(autosave_due(app, 100.0));
    // Set by hand with no worker running, so the flag stays until the test clears it.
    app.autosave_busy->store(true);
    EXPECT_FALSE(autosave_due(app, 100.0));
    app.autosave_busy->store(false);
    app.qa->commands.emplace();
    EXPECT_FALSE(autosave_due(app, 100.0));
    app.qa->commands.reset();
    app.drawing->modified = false;
    EXPECT_FALSE(autosave_due(app, 100.0));
}

TEST(Autosave, UnwritableFolderClearsTheBusyFlag) {
    TempConfigDir cfg;
    // A regular file where a folder is needed: nothing can be created below it, so the write fails
    // whatever rights the test runs with.
    const auto blocker = cfg.dir / "file";
    std::ofstream(blocker) << "x";
    ::setenv("IVELORN_CONFIG_DIR", (blocker / "sub").c_str(), 1);
    App app;
    new_document(app, 10, 10);
    touch(app);
    maybe_autosave(app, 60.0);
    wait_autosave(app);
    EXPECT_FALSE(app.autosave_busy->load());
    // The failed attempt at 60 still moved the autosave time, so the next try waits until 120.
    // Otherwise a folder that stays unwritable would be tried again on each frame.
    EXPECT_FALSE(autosave_due(app, 61.0));  // the attempt counted
}

TEST(SaveOutcome, SuccessfulSaveDeletesTheRecoveryFile) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    touch(app);
    maybe_autosave(app, 60.0);
    wait_autosave(app);
    // Checked first, because a recovery file that had never been written would also pass the check
    // after the save.
    ASSERT_TRUE(std::filesystem::exists(cfg.recovery()));
    start_save(app, cfg.dir / "d.ivelorn", true);
    settle_saves(app, 61.0);
    EXPECT_FALSE(std::filesystem::exists(cfg.recovery()));
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_EQ(app.drawing->path, cfg.dir / "d.ivelorn");
}

TEST(SaveOutcome, ChangesDuringTheSaveStayUnsaved) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    touch(app);
    // Written by hand to spare an autosave; what it contains does not matter, just whether it
    // survives.
    std::ofstream(cfg.recovery()) << "x";
    start_save(app, cfg.dir / "d.ivelorn", true);
    // The outcome is taken in settle_saves, so this change comes before it even if the worker has
    // already finished.
    touch(app);  // an edit while the worker writes
    settle_saves(app, 1.0);
    EXPECT_EQ(app.drawing->path, cfg.dir / "d.ivelorn");
    EXPECT_TRUE(app.drawing->modified);
    // The saved file lacks the later change, so the recovery file must stay.
    EXPECT_TRUE(std::filesystem::exists(cfg.recovery()));
}

TEST(SaveOutcome, ASaveOfAnotherDrawingLeavesTheOpenOneAlone) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    touch(app);
    start_save(app, cfg.dir / "first.ivelorn", true);
    // Replaces the drawing before its save is settled. The outcome must not give the new drawing
    // the old one's path or mark it as saved, yet the written file still enters the recent list.
    new_document(app, 10, 10);
    touch(app);
    settle_saves(app, 1.0);
    EXPECT_FALSE(app.drawing->path);
    EXPECT_TRUE(app.drawing->modified);
    EXPECT_EQ(app.settings.recent.front(), cfg.dir / "first.ivelorn");
}

TEST(SaveOutcome, FailureShowsTheMessageForEightSecondsAndKeepsTheChanges) {
    TempConfigDir cfg;
    const auto blocker = cfg.dir / "file";
    std::ofstream(blocker) << "x";
    App app;
    new_document(app, 10, 10);
    touch(app);
    // The failure must clear this request, or the program could close over the unsaved changes.
    app.close_after_save = true;
    start_save(app, blocker / "d.ivelorn", true);
    settle_saves(app, 3.0);
    // The file the user chose and the system's reason, never the temporary file.
    EXPECT_EQ(app.status.text,
              "Couldn't save: write " + (blocker / "d.ivelorn").string() + ": Not a directory");
    // Settled at 3 s plus 8 s on show gives 11.
    EXPECT_DOUBLE_EQ(app.status.expires_at, 11.0);
    ASSERT_TRUE(app.drawing);
    EXPECT_TRUE(app.drawing->modified);
    EXPECT_FALSE(app.drawing->path);
    EXPECT_FALSE(app.close_after_save);
}

TEST(SaveOutcome, EveryOutcomeOfOverlappingJobsIsTaken) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    touch(app);
    start_save(app, cfg.dir / "a.ivelorn", true);
    // The last argument tells a save of the drawing (true) from an export (false). An export takes
    // over neither the drawing's path nor the front of the recent list.
    start_save(app, cfg.dir / "b.png", false);
    EXPECT_EQ(app.save_receivers.size(), 2u);
    settle_saves(app, 1.0);
    // The save's outcome was not lost behind the export's.
    EXPECT_EQ(app.drawing->path, cfg.dir / "a.ivelorn");
    EXPECT_FALSE(app.drawing->modified);
    EXPECT_EQ(app.settings.recent.front(), cfg.dir / "a.ivelorn");
    EXPECT_TRUE(std::filesystem::exists(cfg.dir / "b.png"));
}

TEST(SaveOutcome, AFailedExportNamesItsFile) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    // The missing folder is not created for the export; the write fails and says so.
    start_save(app, cfg.dir / "missing" / "x.png", false);
    settle_saves(app, 0.0);
    EXPECT_EQ(app.status.text, "Couldn't save: write " + (cfg.dir / "missing" / "x.png").string() +
                                   ": No such file or directory");
}

TEST(SaveOutcome, UnsupportedExtensionIsReported) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    start_save(app, cfg.dir / "x.tga", false);
    settle_saves(app, 0.0);
    EXPECT_EQ(app.status.text, "Couldn't save: unsupported file type .tga");
}

TEST(StartSave, WithoutDrawingDoesNothing) {
    App app;
    start_save(app, "/tmp/nothing.ivelorn", true);
    EXPECT_FALSE(save_in_flight(app));
}

TEST(WaitForSaves, FinishesAndTakesEverySave) {
    TempConfigDir cfg;
    App app;
    new_document(app, 10, 10);
    touch(app);
    start_save(app, cfg.dir / "end.ivelorn", true);
    // No settle_saves follows: `modified` turns false below because this call also takes the
    // outcome, beyond waiting for the worker.
    wait_for_saves(app);
    EXPECT_FALSE(save_in_flight(app));
    EXPECT_TRUE(std::filesystem::exists(cfg.dir / "end.ivelorn"));
    EXPECT_FALSE(app.drawing->modified);
}

TEST(Recovery, DeletedWhileAnAutosaveRunsStaysDeleted) {
    TempConfigDir cfg;
    App app;
    // Large, so that the worker is likely to be still writing when the deletion comes.
    new_document(app, 2000, 2000);
    touch(app);
    maybe_autosave(app, 60.0);
    delete_recovery_file(app);  // e.g. "Don't save" while the worker writes
    // Gives a late write the chance to bring the file back; checking at once could miss it.
    wait_autosave(app);
    EXPECT_FALSE(std::filesystem::exists(cfg.recovery()));
}

}  // namespace
}  // namespace ivelorn
