// A dense RGBA8 picture: rows top to bottom, 4 bytes per pixel in the order R, G, B, A.
// Whether the colour is straight or premultiplied is said by whoever hands one over: pictures
// entering or leaving the engine (files, clipboard) are straight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ivelorn {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    static RgbaImage blank(uint32_t w, uint32_t h) {
        return RgbaImage{w, h, std::vector<uint8_t>(size_t{w} * h * 4, 0)};
    }
    uint8_t* pixel(uint32_t x, uint32_t y) { return &pixels[(size_t{y} * width + x) * 4]; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const {
        return &pixels[(size_t{y} * width + x) * 4];
    }
};

}  // namespace ivelorn
