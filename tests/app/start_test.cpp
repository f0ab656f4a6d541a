/*
 * Checks two pieces of program start: the text printed for an error with its chain of causes, and
 * the sweep of leftover temporary files. The first compares exact strings; the second builds a
 * real folder tree, runs the sweep once, then checks both the returned count and what is left on
 * disk.
 */
#include "app/start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/documents_test_util.h"
#include "files/native_test_util.h"

namespace ivelorn {
namespace {

TEST(ErrorReport, PrintsTheMessageThenTheCauses) {
    struct Case {
        Error error;
        const char* want;
    };
    // Each wrap puts its message in front, so the last one wrapped heads the report and the first
    // error ends the list. Without causes the whole "Caused by" block is left out.
    const Case cases[] = {
        {Error{"cannot open the display", {}}, "Error: cannot open the display\n"},
        {Error{"cannot create an OpenGL 3.2 context", {"Unable to create a GL context"}},
         "Error: cannot create an OpenGL 3.2 context\n"
         "\n"
         "Caused by:\n"
         "    Unable to create a GL context\n"},
        {Error{"not a PSD file", {}}.wrap("cannot open a.psd").wrap("cannot start"),
         "Error: cannot start\n"
         "\n"
         "Caused by:\n"
         "    cannot open a.psd\n"
         "    not a PSD file\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_report(c.error), c.want);
}

// At start the temporaries that killed programs left go: in the configuration folder (autosave,
// settings), in each recent file's folder and in the last export folders (saves, exports of any
// name there), each folder once; a running program's temporaries and other files stay.
TEST(Start, TidiesTheTemporariesOfEndedPrograms) {
    test::TempConfigDir config;
    namespace fs = std::filesystem;
    const pid_t ended = test::ended_process_id();
    const std::string stale = ".ivelorn-tmp-" + std::to_string(ended) + "-1";
    // The parent process outlives this test's checks, so its id marks a file as still in use.
    const std::string live = ".ivelorn-tmp-" + std::to_string(::getppid()) + "-1";
    const fs::path a = config.dir / "a", b = config.dir / "b", c = config.dir / "c";
    fs::create_directories(a);
    fs::create_directories(b);
    fs::create_directories(c);
    // The order matters: the check at the end expects indices 0 to 5 to be gone and 6 to 8 to
    // stay.
    const fs::path files[] = {
        config.dir / ("recovery" + stale),
        config.dir / ("settings" + stale),
        a / ("one" + stale),
        a / ("export" + stale),
        b / ("two" + stale),
        c / ("picture" + stale),
        config.dir / ("settings" + live),
        a / ("one" + live),
        a / "one.ivelorn",
    };
    for (const fs::path& f : files) std::ofstream(f) << "x";
    // Only the parent folders count here: two.ivelorn and other.png are never created. The missing
    // folder must neither stop the sweep nor add to the count.
    const std::vector<fs::path> recent = {a / "one.ivelorn", b / "two.ivelorn", a / "other.png",
                                          "/no/such/folder/x.ivelorn"};
    const std::vector<fs::path> export_folders = {c, a, "/no/such/folder"};
    // Two from the configuration folder, two from a, one from b and one from c, which only the
    // export list names.
    EXPECT_EQ(tidy_stale_temporaries(config.dir, recent, export_folders), 6u);
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(fs::exists(files[i]), i >= 6) << files[i];
}

}  // namespace
}  // namespace ivelorn
