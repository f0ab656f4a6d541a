// What the PSD reader and writer share: the four-byte blend keys, in BlendMode order.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "engine/document.h"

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

}  // namespace ivelorn
