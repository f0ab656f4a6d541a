// NeuQuant (Anthony Dekker's self-organising map colour quantiser): learns a palette of up to 256
// colours from a sample of a picture's pixels, then maps any colour to its nearest palette entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/document.h"

namespace ivelorn {

struct NeuQuant {
    std::vector<Rgb> palette;  // the learnt colours, as many as asked for
    // For the search: the entries sorted by green, each as r, g, b and its palette index.
    std::vector<std::array<int32_t, 4>> by_green;
    std::array<int32_t, 256> green_start{};
};

// Learns `colours` (2..256) colours from the straight RGBA pixels whose alpha is above 0, looking
// at every `sample`-th pixel (1..30; 10 is the usual speed). Pixels with alpha 0 are skipped: they
// get a palette index of their own in the GIF.
NeuQuant neuquant_learn(const uint8_t* rgba, size_t pixel_count, int colours, int sample);

// The palette index of the entry nearest to (r, g, b) (sum of absolute differences).
uint8_t neuquant_index(const NeuQuant& nq, uint8_t r, uint8_t g, uint8_t b);

}  // namespace ivelorn
