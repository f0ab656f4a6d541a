// Dab stamping: one dab of a stroke, with its symmetry copies, as soft, possibly elliptical and
// grain-textured coverage in the stroke's 16-bit coverage tiles.
#pragma once

#include <cstdint>

#include "engine/stroke.h"

namespace ivelorn {

// Mixing constants of the per-dab random values.
inline constexpr uint32_t DAB_MIX_JITTER = 0x85EBCA6Bu;
inline constexpr uint32_t DAB_MIX_SCATTER_X = 0x0BD794D6u;
inline constexpr uint32_t DAB_MIX_SCATTER_Y = 0x91C35F41u;

// A 16-bit value hashed from the dab number n and a mixing constant (no random generator, so a
// replayed stroke reproduces every dab).
constexpr uint32_t dab_random(uint32_t n, uint32_t mix) {
    uint32_t v = n * 0x9E3779B9u;
    v ^= mix;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v & 0xFFFFu;
}

// The paper-grain texture 0..1 at canvas pixel (px, py); fixed to the canvas.
float grain_texture(int32_t px, int32_t py);

// The pixel kernels of the stamping and of applying a stroke's coverage; all give the same bits.
// Best picks the widest the processor runs; tests pin each in turn to compare it with the written
// formula.
enum class DabKernel : uint8_t { Best, Scalar, Sse2, Avx2, Avx512 };
// Whether this processor runs `kernel`; a pinned kernel it lacks falls back to Scalar.
bool dab_kernel_available(DabKernel kernel);
void set_dab_kernel(DabKernel kernel);
// The kernel in use: the pinned one, or the widest this processor runs.
DabKernel dab_kernel_in_use();

// The coverage tiles the last dabs wrote, so that the next dabs, which mostly land on the same
// tiles, skip the map lookups. One entry per tile parity: the (at most) 2 x 2 tiles of a dab
// smaller than a tile never evict each other. Valid only while nothing else changes the stroke's
// coverage or `touched` set: keep one for a run of dabs, such as one stroke segment.
struct DabTiles {
    struct Entry {
        TileKey key;
        CoverageTile* tile = nullptr;
    };
    Entry entries[4];
};

// Stamps one dab (and its symmetry copies) of `stroke` at the sample.
void stamp_dab(Stroke& stroke, StrokeSample sample, DabTiles& tiles);
inline void stamp_dab(Stroke& stroke, StrokeSample sample) {
    DabTiles tiles;
    stamp_dab(stroke, sample, tiles);
}

}  // namespace ivelorn
