/*
 * Runs small pieces of work through run_in_child and checks how each child's end is reported. The
 * work writes its answer to the descriptor it is given, the parent's callback receives those bytes
 * and may refuse more, and the limits bound memory and time. One table covers normal, failed and
 * limited ends; a separate test covers refusal by the callback.
 */
#include "os/child_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ivelorn::os {
namespace {

using namespace std::chrono_literals;

// The span only borrows the characters, so the text must outlive it.
std::span<const uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Every way a child can end, and what is read of it.
TEST(ChildProcess, EachEndIsReportedAndTheAnswerReadInOrder) {
    // 8 MiB, far more than a pipe holds: read while the child writes.
    std::string long_answer(size_t{8} << 20, '\0');
    // The period of 26 does not divide a power of two, so a lost or swapped block shows: dropping
    // 4096 bytes shifts the letters after it by 14.
    for (size_t i = 0; i < long_answer.size(); ++i) long_answer[i] = char('a' + i % 26);
    const ChildLimits limits{uint64_t{256} << 20, 10s};
    const struct Case {
        const char* what;
        std::function<void(int)> work;
        ChildLimits limits;
        ChildEnd end;
        std::string detail;
        std::string answer;
    } cases[] = {
        {"an answer", [](int fd) { write_all(fd, bytes_of("picture")); }, limits,
         ChildEnd::Finished, "", "picture"},
        {"a long answer", [&](int fd) { write_all(fd, bytes_of(long_answer)); }, limits,
         ChildEnd::Finished, "", long_answer},
        {"an abort after a part of its answer",
         [](int fd) {
             // What was written before the abort must still reach the callback, although the run
             // ends as Stopped.
             write_all(fd, bytes_of("half"));
             std::abort();
         },
         limits, ChildEnd::Stopped, "signal 6", "half"},
        {"an exit status of its own", [](int) { _exit(3); }, limits, ChildEnd::Stopped,
         "exit status 3", ""},
        {"an exception", [](int) { throw 1; }, limits, ChildEnd::Stopped, "an exception", ""},
        {"a hang",
         [](int) {
             // pause returns after a handled signal, hence the loop; only the 300 ms limit ends
             // this child.
             for (;;) pause();
         },
         {uint64_t{256} << 20, 300ms},
         ChildEnd::TimedOut,
         "",
         ""},
        {"memory past its allowance",
         [](int) {
             std::vector<std::vector<char>> held;
             // Filling each block touches its memory, and holding them all makes use grow: four
             // blocks already come to the 64 MiB allowed.
             for (;;) held.emplace_back(size_t{16} << 20, 'x');
         },
         {uint64_t{64} << 20, 10s},
         ChildEnd::OutOfMemory,
         "",
         ""},
        // 128 MiB, under the 256 MiB it started with, then a wait: the watch ends it, or the
        // time limit would.
        {"memory past what it allowed itself",
         [](int) {
             // Lowers the allowance from 256 to 32 MiB, which the third 16 MiB block below passes.
             allow_memory(uint64_t{32} << 20);
             allow_memory(uint64_t{1} << 30);  // raises nothing
             std::vector<std::vector<char>> held;
             for (int i = 0; i < 8; ++i) held.emplace_back(size_t{16} << 20, 'x');
             pause();
         },
         {uint64_t{256} << 20, 5s},
         ChildEnd::OutOfMemory,
         "",
         ""},
    };
    for (const Case& c : cases) {
        std::string answer;
        const ChildOutcome run = run_in_child(
            c.work,
            [&](std::span<const uint8_t> b) {
                // The answer may arrive in several pieces, so they are joined in order; returning
                // true asks for more.
                answer.append(reinterpret_cast<const char*>(b.data()), b.size());
                return true;
            },
            c.limits);
        EXPECT_EQ(run.end, c.end) << c.what << ": " << run.detail;
        EXPECT_EQ(run.detail, c.detail) << c.what;
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not megabytes of
        // text.
        EXPECT_TRUE(answer == c.answer) << c.what << ": " << answer.size() << " bytes";
    }
}

// A refused answer ends the child at once, however long it would have gone on writing.
TEST(ChildProcess, ARefusedAnswerEndsTheChild) {
    size_t read = 0;
    const ChildOutcome run = run_in_child(
        [](int fd) {
            const std::vector<uint8_t> block(4096, 7);
            while (write_all(fd, block)) {
            }
            // Should a write fail, the child waits here and does not exit by itself, so its end
            // still has to come from the parent.
            pause();
        },
        [&](std::span<const uint8_t> b) {
            read += b.size();
            // The callback refuses once the total reaches 100000; with whole 4096-byte blocks that
            // is the 25th, at 102400. Pieces may differ in size, so the check below sets only a
            // lower bound.
            return read < 100000;
        },
        {uint64_t{64} << 20, 60s});
    EXPECT_EQ(run.end, ChildEnd::Refused);
    EXPECT_GE(read, 100000u);
}

}  // namespace
}  // namespace ivelorn::os
