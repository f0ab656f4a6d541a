#include "os/logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace ivelorn::os {
namespace {

using spdlog::level::level_enum;
namespace lvl = spdlog::level;

struct FilterCase {
    const char* filter;
    const char* target;
    level_enum want;
};

class LogFilterLevels : public testing::TestWithParam<FilterCase> {};

TEST_P(LogFilterLevels, PicksTheLongestMatchingDirective) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(level_for_target(parse_log_filter(c.filter), c.target), c.want)
        << "filter \"" << c.filter << "\" target " << c.target;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogFilterLevels,
    testing::Values(FilterCase{"", "ivelorn::gui", lvl::info},
                    FilterCase{"  ", "ivelorn::gui", lvl::info},
                    FilterCase{"warn", "ivelorn::gui", lvl::warn},
                    FilterCase{"WARN", "ivelorn::gui", lvl::warn},
                    FilterCase{"warn,ivelorn::gui=debug", "ivelorn::gui", lvl::debug},
                    FilterCase{"warn,ivelorn::gui=debug", "ivelorn::input", lvl::warn},
                    FilterCase{"ivelorn=trace,ivelorn::gui=error", "ivelorn::gui", lvl::err},
                    FilterCase{"ivelorn::gui=error,ivelorn=trace", "ivelorn::gui", lvl::err},
                    FilterCase{"ivelorn=trace", "ivelorn::input", lvl::trace},
                    // A filter naming targets only silences the others.
                    FilterCase{"ivelorn::gui=info", "tesmun_core::fonts", lvl::off},
                    // A bare target turns on all its levels.
                    FilterCase{"ivelorn::input", "ivelorn::input", lvl::trace},
                    FilterCase{"info, ivelorn::gui = off", "ivelorn::gui", lvl::off},
                    // Unreadable levels are skipped, not guessed.
                    FilterCase{"info,ivelorn::gui=loud", "ivelorn::gui", lvl::info},
                    FilterCase{"debug,info", "x", lvl::info}));

TEST(LogTarget, GivesOneLoggerPerTarget) {
    spdlog::logger& a = log_target("ivelorn::test");
    spdlog::logger& b = log_target("ivelorn::test");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.name(), "ivelorn::test");
    EXPECT_NE(&a, &log_target("ivelorn::other"));
}

// A helper thread (the start's tidying of old temporaries) may still log while the program ends
// and its static objects are destroyed; the sanitizer build sees any use of a freed logger.
TEST(LogTargetDeathTest, AThreadMayLogWhileTheProgramEnds) {
    EXPECT_EXIT(
        {
            log_target("ivelorn::test");
            static std::atomic<bool> logging{false};
            std::thread([] {
                for (;;) {
                    log_target("ivelorn::test").trace("still logging");
                    logging = true;
                }
            }).detach();
            // The program ends while the thread logs, however long the thread took to start.
            while (!logging) std::this_thread::yield();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ivelorn::os
