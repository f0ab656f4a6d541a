// What the benchmarks that time ours beside a peer library in one loop share: a clock for each
// step, and a clean start for each step's memory.
#pragma once

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ivelorn::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Called (untimed) before each timed step: the C heap hands its free pages back to the system,
// so that every step takes its working and output memory fresh, as a single operation in the
// program does, whatever the step before it left free. Without it a step runs faster or slower by
// what its neighbour freed: a large free block is reused warm, and the tile pool's own trimming
// hands it back at times of its own.
inline void fresh_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace ivelorn::bench
