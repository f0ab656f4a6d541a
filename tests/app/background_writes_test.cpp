#include "app/background_writes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/app.h"
#include "app/autosave.h"
#include "app/document_commands.h"
#include "app/documents_test_util.h"
#include "app/workers.h"
#include "files/settings.h"

namespace ivelorn {
namespace {

// The configuration folder moved below a regular file, where nothing can be written (also not by
// root), or back to the good one.
struct ConfigFolder {
    test::TempConfigDir cfg;
    std::filesystem::path blocked = cfg.dir / "file" / "config";
    ConfigFolder() { std::ofstream(cfg.dir / "file") << "x"; }
    void block() const { ::setenv("IVELORN_CONFIG_DIR", blocked.c_str(), 1); }
    void unblock() const { ::setenv("IVELORN_CONFIG_DIR", cfg.dir.c_str(), 1); }
    std::string failure(const char* file) const {
        return "write " + (blocked / file).string() + ": Not a directory";
    }
};

// settings.json is written at fixed moments (an open, a save, a close); a failure is shown at the
// next frame for as long as a failed save, once, and again only after a write worked.
TEST(BackgroundWrites, ASettingsFailureIsShownOnceUntilAWriteWorks) {
    ConfigFolder config;
    App app;
    config.block();
    save_app_settings(app);
    show_background_failures(app, 5.0);
    EXPECT_EQ(app.status.text, "Couldn't save the settings: " + config.failure("settings.json"));
    EXPECT_DOUBLE_EQ(app.status.expires_at, 5.0 + SAVE_FAILED_SECONDS);
    app.status = {};
    save_app_settings(app);  // the same failure again: nothing new to say
    show_background_failures(app, 6.0);
    EXPECT_FALSE(app.status.text);
    config.unblock();
    save_app_settings(app);
    show_background_failures(app, 7.0);
    EXPECT_FALSE(app.status.text);
    config.block();
    save_app_settings(app);
    show_background_failures(app, 8.0);
    EXPECT_EQ(app.status.text, "Couldn't save the settings: " + config.failure("settings.json"));
}

// The autosave runs again every minute while the drawing changes: its failure is shown once
// too, naming the recovery file, and again after an autosave worked.
TEST(BackgroundWrites, AnAutosaveFailureIsShownOnceUntilOneWorks) {
    ConfigFolder config;
    App app;
    new_document(app, 10, 10);
    const auto autosave_at = [&](double now) {
        test::touch(app);
        maybe_autosave(app, now);
        test::wait_autosave(app);
        show_background_failures(app, now);
    };
    config.block();
    autosave_at(60.0);
    EXPECT_EQ(app.status.text, "Couldn't autosave: " + config.failure("recovery.ivelorn"));
    EXPECT_DOUBLE_EQ(app.status.expires_at, 60.0 + SAVE_FAILED_SECONDS);
    app.status = {};
    autosave_at(120.0);
    EXPECT_FALSE(app.status.text);
    config.unblock();
    autosave_at(180.0);
    EXPECT_TRUE(std::filesystem::exists(config.cfg.recovery()));
    EXPECT_FALSE(app.status.text);
    config.block();
    autosave_at(240.0);
    EXPECT_EQ(app.status.text, "Couldn't autosave: " + config.failure("recovery.ivelorn"));
}

// Both failing before a frame: the one toast says both.
TEST(BackgroundWrites, FailuresOfBothKindsShareTheToast) {
    ConfigFolder config;
    App app;
    new_document(app, 10, 10);
    config.block();
    test::touch(app);
    maybe_autosave(app, 60.0);
    test::wait_autosave(app);
    save_app_settings(app);
    show_background_failures(app, 61.0);
    EXPECT_EQ(app.status.text, "Couldn't save the settings: " + config.failure("settings.json") +
                                   "\nCouldn't autosave: " + config.failure("recovery.ivelorn"));
}

// A save or export into a folder new to the list puts it there and writes the settings before
// the job starts, so that a program killed during the write has its temporary found at the next
// start; a link's folder is that of the file it leads to.
TEST(BackgroundWrites, ASaveOrExportRemembersItsFolderOnDisk) {
    test::TempConfigDir cfg;
    namespace fs = std::filesystem;
    fs::create_directories(cfg.dir / "out");
    fs::create_directories(cfg.dir / "real");
    fs::create_symlink(cfg.dir / "real" / "linked.png", cfg.dir / "out" / "link.png");
    App app;
    new_document(app, 10, 10);
    start_save(app, cfg.dir / "out" / "x.png", false);
    EXPECT_EQ(load_settings(cfg.dir).export_folders, std::vector<fs::path>{cfg.dir / "out"});
    start_save(app, cfg.dir / "out" / "link.png", false);
    test::settle_saves(app, 1.0);
    EXPECT_TRUE(fs::exists(cfg.dir / "real" / "linked.png"));
    EXPECT_EQ(load_settings(cfg.dir).export_folders,
              (std::vector<fs::path>{cfg.dir / "real", cfg.dir / "out"}));
}

}  // namespace
}  // namespace ivelorn
