// Painting the interface's icons. An icon is rasterised once per pixel size, at the exact device
// size it is shown at, as a white mask whose alpha is the coverage; the mask goes to the GPU and
// is kept in an IconCache, and every later frame only draws the cached texture, tinted.
//
// paint_icon:
//   1. side = the smaller of the rectangle's width and height (the width when they compare
//      unordered); px = max(round(side x pixels per point), 1),
//   2. on a cache miss, render the mask at px x px (fill, then stroke at 1.75 units for a side of
//      16 points or less, else 1.5) and create its texture "icon-<name>-<px>",
//   3. draw it centred on the rectangle, its corner on a whole device pixel, tinted.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/image.h"
#include "ui/icon_paths.h"
#include "ui/texture_service.h"
#include "ui/theme.h"

namespace ivelorn {

// One texture per icon and pixel size ever drawn; dropping the cache releases them all.
class IconCache {
  public:
    explicit IconCache(std::shared_ptr<TextureService> textures);
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The texture of the icon at px pixels, rendered and created on the first ask.
    uint64_t texture(Icon icon, uint32_t px, float stroke_width);
    size_t size() const { return textures_by_key_.size(); }

  private:
    std::shared_ptr<TextureService> service_;
    std::unordered_map<uint64_t, uint64_t> textures_by_key_;  // (icon << 32 | px) -> texture
};

// The icon's pixel size for a side in points: round(side x ppp), at least 1, saturating.
uint32_t icon_pixel_size(float side, float pixels_per_point);

// The stroke width in grid units: 1.75 for a side of 16 points or less, else 1.5.
float icon_stroke_width(float side);

// The icon at px x px: white, straight alpha, alpha = coverage.
RgbaImage render_icon_mask(Icon icon, uint32_t px, float stroke_width);

// Draws the icon centred in the rectangle (points), tinted, at the display scale of the
// toolkit's frame (its framebuffer scale).
void paint_icon(IconCache& cache, ImDrawList* list, Icon icon, ImVec2 min, ImVec2 max,
                Color32 tint);

}  // namespace ivelorn
