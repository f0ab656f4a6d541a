/*
 * Returns views, not copies, of the font bytes compiled in from the .inc, so callers own nothing.
 */
#include "ui/fonts/embedded_fonts.h"

namespace ivelorn {
namespace {
#include "ui/fonts/embedded_fonts.inc"
}  // namespace

std::span<const uint8_t> geist_regular_ttf() {
    return GEIST_REGULAR;
}
std::span<const uint8_t> geist_medium_ttf() {
    return GEIST_MEDIUM;
}
std::span<const uint8_t> geist_semibold_ttf() {
    return GEIST_SEMIBOLD;
}

}  // namespace ivelorn
