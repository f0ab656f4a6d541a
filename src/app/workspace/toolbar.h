// The toolbar's title texts, kept apart from the bar so that they can be checked without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/workspace/view.h"

namespace ivelorn {

// A rotation in radians as whole degrees in -179..180: rounded half away from zero (NaN gives 0,
// beyond the 32-bit range its limit), then folded into one turn.
int32_t whole_degrees(float rotation);

// The second title line: "{} × {}   {}%", then "   {}°" when the view is turned by a whole
// degree or more, then "   ⇋" when it is mirrored. A pending fit (no view yet) reads as 100 %,
// upright and not mirrored.
std::string view_line(uint32_t width, uint32_t height, const std::optional<View>& view);

}  // namespace ivelorn
