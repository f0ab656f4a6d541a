/*
 * Detects the processor's best set once, on first use, and limits it by a process-wide cap. Taking
 * the smaller of the two relies on the enum running from plainest to widest.
 */
#include "engine/instruction_set.h"

#include <algorithm>
#include <atomic>

namespace ivelorn {
namespace {

std::atomic<InstructionSet> cap{InstructionSet::Avx512};

}  // namespace

InstructionSet instruction_set_available() {
#if defined(__x86_64__)
    static const InstructionSet best = [] {
        __builtin_cpu_init();
        // All four extensions must be present; a processor with only some falls through to the
        // AVX2 test.
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")) {
            return InstructionSet::Avx512;
        }
        return __builtin_cpu_supports("avx2") ? InstructionSet::Avx2 : InstructionSet::Portable;
    }();
    return best;
#else
    return InstructionSet::Portable;
#endif
}

InstructionSet instruction_set_in_use() {
    // Relaxed order is enough, as the cap publishes no other data.
    return std::min(instruction_set_available(), cap.load(std::memory_order_relaxed));
}

void instruction_set_cap(InstructionSet most) {
    cap.store(most, std::memory_order_relaxed);
}

}  // namespace ivelorn
