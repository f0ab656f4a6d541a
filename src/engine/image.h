// A dense RGBA8 picture: rows top to bottom, 4 bytes per pixel in the order R, G, B, A.
// Whether the colour is straight or premultiplied is said by whoever hands one over: pictures
// entering or leaving the engine (files, clipboard) are straight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pixel_memory.h"

namespace ivelorn {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    // All zero. A large picture takes its page faults in huge pages on the shared pool before it
    // is zeroed: zeroing 64 MiB of fresh 4 KiB pages on one thread takes 16,384 page faults, a
    // quarter of a second here.
    static RgbaImage blank(uint32_t w, uint32_t h) {
        RgbaImage img{w, h, {}};
        const size_t n = size_t{w} * h * 4;
        img.pixels.reserve(n);
        prepare_large_memory(img.pixels.data(), n);
        img.pixels.resize(n);
        return img;
    }
    uint8_t* pixel(uint32_t x, uint32_t y) { return &pixels[(size_t{y} * width + x) * 4]; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const {
        return &pixels[(size_t{y} * width + x) * 4];
    }
};

}  // namespace ivelorn
