/*
 * Turns a picture by filling the output in order while the source position moves by constant
 * steps. The switch only picks a start and two steps, so one copy loop serves every orientation.
 * Values outside 2 to 8 return the image before any copy is made.
 */
#include "files/decoders/orientation.h"

#include <cstring>

#include "files/decoders/decoded_picture.h"

namespace ivelorn {

RgbaImage apply_orientation(RgbaImage image, uint16_t orientation) {
    if (orientation < 2 || orientation > 8) return image;
    const int64_t w = image.width, h = image.height;
    // The source pixel of output (x, y) is start + x * step_x + y * step_y, counted in pixels.
    int64_t start = 0, step_x = 1, step_y = w;
    switch (orientation) {
        case 2:
            start = w - 1, step_x = -1, step_y = w;
            break;
        case 3:
            start = w * h - 1, step_x = -1, step_y = -w;
            break;
        case 4:
            start = (h - 1) * w, step_x = 1, step_y = -w;
            break;
        case 5:
            start = 0, step_x = w, step_y = 1;
            break;
        case 6:
            // With w = 3 and h = 2 this is start 3, step_x -3, step_y 1: the first output row
            // reads source pixels 3 and 0, the left column from the bottom up.
            start = (h - 1) * w, step_x = -w, step_y = 1;
            break;
        case 7:
            start = (h - 1) * w + w - 1, step_x = -w, step_y = -1;
            break;
        case 8:
            start = w - 1, step_x = w, step_y = -1;
            break;
    }
    // From 5 on, output rows run along source columns, so 3 x 2 becomes 2 x 3.
    const bool swapped = orientation >= 5;
    RgbaImage out =
        blank_picture(swapped ? image.height : image.width, swapped ? image.width : image.height);
    const uint8_t* src = image.pixels.data();
    uint8_t* dst = out.pixels.data();
    for (int64_t y = 0; y < out.height; ++y) {
        int64_t s = start + y * step_y;
        for (int64_t x = 0; x < out.width; ++x, s += step_x, dst += 4)
            std::memcpy(dst, src + s * 4, 4);
    }
    return out;
}

}  // namespace ivelorn
