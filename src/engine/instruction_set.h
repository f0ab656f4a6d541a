// The instruction sets the engine's vector kernels come in, chosen at run time. Every set gives
// the same bytes: each kernel computes the scalar formulas lane by lane, in the scalar order
// (no fused multiply-add, no reciprocal estimates), and the tests compare the sets byte for byte.
#pragma once

namespace ivelorn {

// From the plainest: the baseline x86-64 (or any other processor), AVX2, AVX-512 (F, BW, VL, DQ).
enum class InstructionSet { Portable, Avx2, Avx512 };

// The best set this processor runs.
InstructionSet instruction_set_available();

// The set the kernels use: the best available, unless a test capped it lower.
InstructionSet instruction_set_in_use();

// For tests: no set above `most` is used (Avx512 lifts the cap), so that every set the processor
// runs can be compared on one machine.
void instruction_set_cap(InstructionSet most);

// Of the three versions of something (a table of kernels), the one for the set in use.
template <class T>
const T& instruction_set_pick(const T& portable, const T& avx2, const T& avx512) {
    switch (instruction_set_in_use()) {
        case InstructionSet::Avx512:
            return avx512;
        case InstructionSet::Avx2:
            return avx2;
        case InstructionSet::Portable:
            break;
    }
    return portable;
}

}  // namespace ivelorn
