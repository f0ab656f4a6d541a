// The three Geist faces built into the program (subset files beside this header, made by
// scripts/subset-fonts; SIL Open Font License, OFL.txt).
#pragma once

#include <cstdint>
#include <span>

namespace ivelorn {

std::span<const uint8_t> geist_regular_ttf();
std::span<const uint8_t> geist_medium_ttf();
std::span<const uint8_t> geist_semibold_ttf();

}  // namespace ivelorn
