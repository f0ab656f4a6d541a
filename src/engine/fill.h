// The fill tool's modes; the fill operations themselves join this header when they are built.
#pragma once

#include <cstdint>

namespace ivelorn {

// Stored in the settings as its number.
enum class FillMode : uint8_t {
    Bucket = 0,          // fills the connected area of similar colour at the press
    LinearGradient = 1,  // a gradient drag, straight
    RadialGradient = 2,  // a gradient drag, from the press point outward
    LassoFill = 3,       // fills a lasso polygon drawn with the pointer
};
inline constexpr int FILL_MODE_COUNT = 4;

}  // namespace ivelorn
