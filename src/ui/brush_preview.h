// The sample stroke a brush preset shows in the brushes panel: one wave across a 220 x 44 strip,
// pressure rising and falling, painted in the text colour so that it reads on either theme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/brush.h"
#include "ui/theme.h"

namespace ivelorn {

inline constexpr uint32_t PREVIEW_WIDTH = 220;
inline constexpr uint32_t PREVIEW_HEIGHT = 44;

// The preset as the preview paints it: size held to 2..20 px, opacity at least 0.6.
Brush preview_brush(const Brush& preset);

// Premultiplied RGBA8 pixels of the preview, PREVIEW_WIDTH x PREVIEW_HEIGHT, row by row.
std::vector<uint8_t> render_brush_preview(const Brush& preset, Color32 text);

// A text that differs whenever any field of the preset or the colour differs.
std::string brush_preview_key(const Brush& preset, Color32 text);

}  // namespace ivelorn
