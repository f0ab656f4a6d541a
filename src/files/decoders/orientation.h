// Turning a picture upright by its EXIF orientation.
#pragma once

#include <cstdint>

#include "engine/image.h"

namespace ivelorn {

// The picture as it should be seen: 2 mirrors it left to right, 3 turns it 180 degrees, 4 mirrors
// it top to bottom, 5 transposes it, 6 turns it 90 degrees clockwise, 7 transposes it across the
// other diagonal, 8 turns it 90 degrees anticlockwise. 1 and any other value leave it as it is.
RgbaImage apply_orientation(RgbaImage image, uint16_t orientation);

}  // namespace ivelorn
