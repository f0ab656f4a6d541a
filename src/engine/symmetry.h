// How each dab of a brush stroke is repeated about the canvas centre.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ivelorn {

// The stored mode byte: "Off" 0, "Vertical" 1, "Horizontal" 2, "Quadrant" 3, "Radial" 4.
enum class SymmetryMode : uint8_t {
    Off,         // one dab
    Vertical,    // a second dab mirrored across the vertical centre line
    Horizontal,  // a second dab mirrored across the horizontal centre line
    Quadrant,    // four dabs, mirrored across both centre lines
    Radial,      // `radial_count` dabs rotated about the centre in equal steps
};
inline constexpr int SYMMETRY_MODE_COUNT = 5;

struct Symmetry {
    SymmetryMode mode = SymmetryMode::Off;
    // Only meaningful for Radial; any byte is kept as given and clamped when painting.
    uint8_t radial_count = 0;
    friend bool operator==(Symmetry, Symmetry) = default;
};

// The number of rotated copies a radial count paints: 0, 1 and 2 all give two, at most 32.
constexpr int radial_copies(uint8_t count) {
    return std::clamp<int>(count, 2, 32);
}

// The number of dabs one stamp lays down, the dab itself included.
constexpr int symmetry_copy_count(Symmetry s) {
    switch (s.mode) {
        case SymmetryMode::Off:
            return 1;
        case SymmetryMode::Vertical:
        case SymmetryMode::Horizontal:
            return 2;
        case SymmetryMode::Quadrant:
            return 4;
        case SymmetryMode::Radial:
            return radial_copies(s.radial_count);
    }
    return 1;
}

}  // namespace ivelorn
