// The shapes the select tool makes; the selection operations join this header when they are
// built.
#pragma once

#include <cstdint>

namespace ivelorn {

// Stored in the settings as its number.
enum class SelectShape : uint8_t {
    Rectangle = 0,
    Ellipse = 1,
    Lasso = 2,
    MagicWand = 3,  // the connected area of similar colour at the click
};
inline constexpr int SELECT_SHAPE_COUNT = 4;

}  // namespace ivelorn
