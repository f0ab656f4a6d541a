// What the PSD reader and writer share: the four-byte blend keys, in BlendMode order, and the
// document they read and write.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/document.h"
#include "engine/image.h"

namespace ivelorn {

inline constexpr std::array<std::string_view, BLEND_MODE_COUNT> PSD_BLEND_KEYS = {
    "norm", "mul ", "scrn", "over", "dark", "lite", "div ",
    "idiv", "hLit", "sLit", "diff", "smud", "lddg",
};

inline std::string_view psd_blend_key(BlendMode mode) {
    return PSD_BLEND_KEYS[static_cast<size_t>(mode)];
}

// None for a key outside the table (the reader then uses Normal and says so).
inline std::optional<BlendMode> psd_blend_mode(std::string_view key) {
    for (size_t i = 0; i < PSD_BLEND_KEYS.size(); ++i) {
        if (PSD_BLEND_KEYS[i] == key) return static_cast<BlendMode>(i);
    }
    return std::nullopt;
}

// The header values the layer reader needs.
struct PsdHeader {
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t channels = 0;
    uint16_t depth = 8;  // bits per channel
    uint16_t mode = 3;   // 1 grayscale, 3 RGB, 4 CMYK
    bool psb = false;    // version 2: some lengths take 8 bytes
};

struct PsdLayer {
    std::string name;
    std::shared_ptr<const RgbaImage> image;  // straight RGBA8, never changed once built
    uint64_t id = 0;                         // 1 for the first layer of the list, then 2, ...
    float opacity = 1.0f;
    int32_t x = 0;  // canvas column of the image's left edge
    int32_t y = 0;  // canvas row of its top edge
    bool visible = true;
    BlendMode blend = BlendMode::Normal;
};

struct PsdDocument {
    std::optional<size_t> active;  // the top layer once read
    std::vector<PsdLayer> layers;  // bottom first
    uint64_t next_id = 1;
    uint32_t width = 0;
    uint32_t height = 0;
};

}  // namespace ivelorn
