// The Blur & liquify modes; the retouch stroke joins this header when it is built.
#pragma once

#include <cstdint>

namespace ivelorn {

// Stored in the settings by name: "Blur", "Push", "TwirlRight", "TwirlLeft", "Pinch", "Expand".
enum class RetouchMode : uint8_t {
    Blur = 0,
    Push = 1,        // drags the pixels along the stroke
    TwirlRight = 2,  // turns the pixels about the dab clockwise
    TwirlLeft = 3,   // counter-clockwise
    Pinch = 4,       // pulls the pixels towards the dab centre
    Expand = 5,      // pushes them away from it
};
inline constexpr int RETOUCH_MODE_COUNT = 6;

}  // namespace ivelorn
