// Work handed to a child process, so that whatever it does cannot take this one down: a library
// that stops the program on bad input (a failed assertion), loops, or allocates without bound on a
// file someone sent ends only the child, and this process hears how it ended.
//
// 1. A pipe, then fork: the child is a copy of this process with only the calling thread.
// 2. The child turns its crash handlers back to the default (nothing of this process's runs when
//    it dies), starts a watch on its resident memory, runs the work, which writes its answer into
//    the pipe, and ends with _exit. The watch ends the child once it holds more memory than it
//    started with (its copy of this process) plus its allowance: a limit on the address space
//    would also count what threads only reserve (a stack, an allocator's arena for each).
// 3. Here the answer is read as it comes and handed on; at the time limit, or when the reader
//    refuses the answer, the child is killed. Its exit status says how it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace ivelorn::os {

struct ChildLimits {
    // Resident memory the child may hold beyond its copy of this process.
    uint64_t memory = 0;
    // Wall-clock time from the fork after which the child is killed.
    std::chrono::milliseconds time{0};
};

enum class ChildEnd : uint8_t {
    Finished,     // the work returned, and all it wrote was read
    Refused,      // the reader refused what the child wrote; the child was killed
    OutOfMemory,  // it went past its memory allowance, or an allocation failed
    TimedOut,     // killed at the time limit
    Stopped,      // ended otherwise: an abort, a crash (detail: "signal 6", "exit status 3")
    NotStarted,   // no child could be made (detail: the system's error)
};

struct ChildOutcome {
    ChildEnd end = ChildEnd::NotStarted;
    std::string detail;
};

// Runs work(fd) in a child process, where fd is the write end of the pipe to this one; calls
// read(bytes) here for each stretch of what the child writes, in order, which returns false to
// refuse the answer. The work must not wait for another thread of this process (the thread pool
// included) nor log; an exception it lets out stops the child.
ChildOutcome run_in_child(const std::function<void(int fd)>& work,
                          const std::function<bool(std::span<const uint8_t>)>& read,
                          const ChildLimits& limits);

// For the work: writes all of `bytes` to `fd`, false once the reader is gone.
bool write_all(int fd, std::span<const uint8_t> bytes);

// For the work, once it knows what it needs: from now on the child may hold `bytes` beyond what it
// started with, when that is less than its allowance so far.
void allow_memory(uint64_t bytes);

}  // namespace ivelorn::os
