#include "os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace ivelorn::os {
namespace {

using Clock = std::chrono::steady_clock;

// The child's exit status when it went past its memory, when its work threw, and when its memory
// watch could not start.
constexpr int EXIT_OUT_OF_MEMORY = 86;
constexpr int EXIT_THREW = 87;
constexpr int EXIT_NO_WATCH = 88;

// How often the child looks at its memory: a decoder touching fresh memory at full speed gets a
// few hundred megabytes past its allowance at most.
constexpr int WATCH_MS = 10;

// In the child: the resident memory it started with, and what it may hold beyond that.
uint64_t start_resident = 0;
std::atomic<uint64_t> allowance{0};

// The resident memory of this process, from /proc/self/statm (its second number, in pages); 0
// when it can't be read. System calls alone, no allocation: the watch runs beside any work.
uint64_t resident_bytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    const unsigned long long pages = std::strtoull(end, nullptr, 10);
    return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void watch_memory() {
    for (;;) {
        ::poll(nullptr, 0, WATCH_MS);
        const uint64_t now = resident_bytes();
        if (now > start_resident && now - start_resident > allowance.load())
            _exit(EXIT_OUT_OF_MEMORY);
    }
}

// In the child, before its work.
void prepare_child(int fd, uint64_t memory) {
    // A crash handler of this process (a sanitizer's, a fuzzer's) would report the child's end as
    // a crash of its own.
    for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP})
        std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    // The abort of a library on bad input leaves no core file behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // Every other descriptor stays with this process alone: a pipe whose write end another
    // child had kept would not end when its own child does.
    if (fd > 3) close_range(3, static_cast<unsigned>(fd) - 1, 0);
    close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
    std::set_new_handler([] { _exit(EXIT_OUT_OF_MEMORY); });
    start_resident = resident_bytes();
    allowance = memory;
    try {
        std::thread(watch_memory).detach();
    } catch (...) {
        _exit(EXIT_NO_WATCH);
    }
}

enum class Reading { Ended, Refused, TimedOut };

// Reads the child's answer until it ends, the reader refuses it or the deadline passes.
Reading read_answer(int fd, Clock::time_point deadline,
                    const std::function<bool(std::span<const uint8_t>)>& read) {
    std::vector<uint8_t> buffer(size_t{1} << 20);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Reading::TimedOut;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
        if (ready == 0) return Reading::TimedOut;
        if (ready < 0 && errno != EINTR) return Reading::Ended;
        if (ready < 0) continue;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Reading::Ended;
        if (!read({buffer.data(), static_cast<size_t>(n)})) return Reading::Refused;
    }
}

// Waits for the child to end until the deadline: true with its status, false when it still runs.
bool wait_until(pid_t pid, Clock::time_point deadline, int& status) {
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        // It closed its end of the pipe: it is leaving.
        ::poll(nullptr, 0, 1);
    }
}

void kill_and_reap(pid_t pid, int& status) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

ChildOutcome outcome_of(int status) {
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case 0:
                return {ChildEnd::Finished, {}};
            case EXIT_OUT_OF_MEMORY:
                return {ChildEnd::OutOfMemory, {}};
            case EXIT_THREW:
                return {ChildEnd::Stopped, "an exception"};
            case EXIT_NO_WATCH:
                return {ChildEnd::Stopped, "its memory watch could not start"};
            default:
                return {ChildEnd::Stopped, "exit status " + std::to_string(WEXITSTATUS(status))};
        }
    }
    if (WIFSIGNALED(status))
        return {ChildEnd::Stopped, "signal " + std::to_string(WTERMSIG(status))};
    return {ChildEnd::Stopped, "status " + std::to_string(status)};
}

}  // namespace

ChildOutcome run_in_child(const std::function<void(int fd)>& work,
                          const std::function<bool(std::span<const uint8_t>)>& read,
                          const ChildLimits& limits) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {ChildEnd::NotStarted, std::strerror(errno)};
    const auto deadline = Clock::now() + limits.time;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return {ChildEnd::NotStarted, std::strerror(e)};
    }
    if (pid == 0) {
        ::close(fds[0]);
        prepare_child(fds[1], limits.memory);
        try {
            work(fds[1]);
        } catch (...) {
            _exit(EXIT_THREW);
        }
        _exit(0);
    }
    ::close(fds[1]);
    const Reading reading = read_answer(fds[0], deadline, read);
    ::close(fds[0]);
    int status = 0;
    if (reading == Reading::Ended && wait_until(pid, deadline, status)) return outcome_of(status);
    kill_and_reap(pid, status);
    return {reading == Reading::Refused ? ChildEnd::Refused : ChildEnd::TimedOut, {}};
}

void allow_memory(uint64_t bytes) {
    uint64_t now = allowance.load();
    while (bytes < now && !allowance.compare_exchange_weak(now, bytes)) {
    }
}

bool write_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace ivelorn::os
