/*
 * Starts from the machine's physical memory and lowers it to what an address-space limit still
 * leaves, if one is set. A physical size that can't be read counts as unlimited, and the floor is
 * applied last.
 */
#include "os/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ivelorn::os {

namespace {

constexpr uint64_t FLOOR = uint64_t{64} << 20;

uint64_t page_size() {
    const long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<uint64_t>(p) : 4096;
}

// The address space already mapped, from /proc/self/statm; 0 when it can't be read.
uint64_t mapped_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    unsigned long long pages = 0;
    const int got = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return got == 1 ? pages * page_size() : 0;
}

}  // namespace

uint64_t memory_available_bytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    uint64_t bytes = pages > 0 ? static_cast<uint64_t>(pages) * page_size() : ~uint64_t{0};
    struct rlimit lim;
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
        const uint64_t limit = lim.rlim_cur;
        const uint64_t used = mapped_bytes();
        // With a limit of 1 GiB and 300 MiB mapped, 724 MiB are left. Being past the limit gives
        // 0, where a plain subtraction would wrap to a huge number.
        bytes = std::min(bytes, limit > used ? limit - used : 0);
    }
    return std::max(bytes, FLOOR);
}

}  // namespace ivelorn::os
