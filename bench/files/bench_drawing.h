// The drawing the file benchmarks save and export: 4096 x 4096, ten layers, each painted over
// about half of the canvas with smooth colour ramps and soft-edged discs (the rest transparent),
// deterministic.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/layer_ops.h"

namespace ivelorn::bench {

inline constexpr uint32_t SIDE = 4096;
inline constexpr int LAYERS = 10;

// Layer k covers the left or right half (alternating) with a ramp whose direction depends on k,
// and carries a few soft discs across the middle.
inline RgbaImage painted_layer(uint32_t w, uint32_t h, int k) {
    RgbaImage img = RgbaImage::blank(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const bool left = x < w / 2;
            if (left != (k % 2 == 0)) continue;
            uint8_t* p = img.pixel(x, y);
            const double fx = double(x) / w, fy = double(y) / h;
            p[0] = static_cast<uint8_t>(255 * std::fabs(std::sin(3.1 * fx + k)));
            p[1] = static_cast<uint8_t>(255 * fy);
            p[2] = static_cast<uint8_t>(128 + 100 * std::cos(5.0 * (fx + fy) + k));
            const double dx = fx - 0.25 - 0.5 * (k % 2), dy = fy - 0.1 * (k + 1) + 0.05;
            const double d = std::sqrt(dx * dx + dy * dy);
            p[3] = d < 0.08 ? static_cast<uint8_t>(255 - 2000 * d) : 255;
        }
    }
    return img;
}

inline const Document& big_drawing() {
    static const Document doc = [] {
        Document d = document_new(SIDE, SIDE);
        for (int k = 0; k < LAYERS; ++k) {
            if (k > 0) d.layers.push_back(layer_new(d.next_layer_id++, "Layer"));
            set_layer_from_image(d, static_cast<size_t>(k), painted_layer(SIDE, SIDE, k), 0, 0);
        }
        return d;
    }();
    return doc;
}

// A file of this process in the temporary folder.
inline std::filesystem::path bench_path(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("ivelorn-bench-") + std::to_string(::getpid()) + "-" + name);
}

}  // namespace ivelorn::bench
