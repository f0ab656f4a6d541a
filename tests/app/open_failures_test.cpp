// Every road by which a file or a picture comes in logs a failure as a warning with its cause, so
// that "read x.png" never stands alone; a FIFO among them answers at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "app/app.h"
#include "app/closing.h"
#include "app/document_commands.h"
#include "app/documents_test_util.h"
#include "app/workspace/home_screen.h"
#include "app/workspace/reference_image.h"
#include "app/workspace/selection_commands.h"

namespace ivelorn {
namespace {

struct Road {
    const char* what;
    const char* file;  // made a FIFO
    std::function<void(App&, const std::filesystem::path&)> open;
    // What the toast must say, when the road shows one ("" for none).
    const char* toast;
};

TEST(OpenFailures, EveryRoadLogsTheCause) {
    const Road roads[] = {
        {"open", "fifo.png", [](App& app, const auto& p) { open_file(app, p); },
         "fifo.png is not a regular file"},
        {"reference image", "fifo.png",
         [](App& app, const auto& p) { load_reference_image(app, p, 1.0); },
         "fifo.png is not a regular file"},
        {"dropped picture", "fifo.png",
         [](App& app, const auto& p) {
             new_document(app, 20, 20);
             drop_files(app, {p.string()});
         },
         "not an image"},
        {"recovery", "recovery.ivelorn", [](App& app, const auto&) { open_recovery(app); }, ""},
        {"recent preview", "fifo.ivelorn",
         [](App&, const auto& p) { EXPECT_FALSE(read_recent_preview(p)); }, ""},
    };
    for (const Road& road : roads) {
        test::TempConfigDir cfg;
        const std::filesystem::path path = cfg.dir / road.file;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        App app;
        testing::internal::CaptureStderr();
        road.open(app, path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("warning"), std::string::npos) << road.what << ": " << log;
        EXPECT_NE(log.find(std::string(road.file) + " is not a regular file"), std::string::npos)
            << road.what << ": " << log;
        if (*road.toast) {
            ASSERT_TRUE(app.status.text) << road.what;
            EXPECT_NE(app.status.text->find(road.toast), std::string::npos)
                << road.what << ": " << *app.status.text;
        }
    }
}

TEST(OpenFailures, AnUnreadableClipboardIsLogged) {
    App app;
    testing::internal::CaptureStderr();
    paste_answer(app, platform::ClipboardReceived{"image/png", {1, 2, 3}}, 1.0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("warning"), std::string::npos) << log;
    EXPECT_NE(log.find("paste: "), std::string::npos) << log;
    EXPECT_NE(log.find("image/png"), std::string::npos) << log;
}

}  // namespace
}  // namespace ivelorn
