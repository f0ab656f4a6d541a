// The main menu's pieces that stand without the toolkit: the symmetry choices and their names, the
// pen-pressure word, and the transparent-background command.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/symmetry.h"

namespace ivelorn {

struct App;

// The choices of the symmetry drop-down, in its order.
inline constexpr std::array<Symmetry, 9> SYMMETRY_CHOICES = {{
    {SymmetryMode::Off, 0},
    {SymmetryMode::Vertical, 0},
    {SymmetryMode::Horizontal, 0},
    {SymmetryMode::Quadrant, 0},
    {SymmetryMode::Radial, 3},
    {SymmetryMode::Radial, 4},
    {SymmetryMode::Radial, 6},
    {SymmetryMode::Radial, 8},
    {SymmetryMode::Radial, 12},
}};

// "Off", "Vertical", "Horizontal", "Quadrant" or "Radial {}" with the count, translated.
std::string symmetry_label(Symmetry symmetry);

// Whether the drop-down marks `choice` for the setting: the same mode and, for Radial only, the
// same count.
bool symmetry_matches(Symmetry choice, Symmetry setting);

// The word beside the pen-pressure slider, translated: "Soft" below 0.85, "Firm" above 1.18,
// else "Normal", for the exponent the canvas really uses (pressure_exponent).
std::string_view pressure_word(float pressure_curve);

}  // namespace ivelorn
