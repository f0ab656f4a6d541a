/*
 * Rasterises vector icons with Cairo into white coverage masks and paints them as tinted textures.
 * paint_icon works out the pixel size and stroke width from the rectangle and the display scale,
 * then asks the cache for a texture id; a miss renders the mask and uploads it, a hit returns the
 * stored id. Ids are given back only when the cache is destroyed, so each new size adds a texture
 * for the cache's lifetime.
 */
#include "ui/icons.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "ui/vector_path.h"

namespace ivelorn {

IconCache::IconCache(std::shared_ptr<TextureService> textures) : service_(std::move(textures)) {}

IconCache::~IconCache() {
    // The cache shares ownership of the service, so it is still alive here to take the ids back.
    for (const auto& [key, id] : textures_by_key_) service_->release(id);
}

uint64_t IconCache::texture(Icon icon, uint32_t px, float stroke_width) {
    // px fills the low 32 bits and the icon sits above them, so two different pairs cannot share a
    // key.
    const uint64_t key = uint64_t(icon) << 32 | px;
    if (const auto it = textures_by_key_.find(key); it != textures_by_key_.end()) {
        return it->second;
    }
    const RgbaImage mask = render_icon_mask(icon, px, stroke_width);
    const std::string name = "icon-" + std::string(icon_data(icon).name) + "-" + std::to_string(px);
    const uint64_t id = service_->create(name, mask.width, mask.height, mask.pixels.data());
    textures_by_key_.emplace(key, id);
    return id;
}

uint32_t icon_pixel_size(float side, float pixels_per_point) {
    const double px = std::round(double(side) * double(pixels_per_point));
    if (!(px >= 1.0)) return 1;  // also NaN
    // Converting a double that is out of range to an integer is undefined, so the limit is tested
    // before the cast.
    if (px >= double(std::numeric_limits<uint32_t>::max())) {
        return std::numeric_limits<uint32_t>::max();
    }
    return uint32_t(px);
}

float icon_stroke_width(float side) {
    return side <= 16.0f ? 1.75f : 1.5f;
}

RgbaImage render_icon_mask(Icon icon, uint32_t px, float stroke_width) {
    RgbaImage out = RgbaImage::blank(px, px);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(px), int(px));
    cairo_t* cr = cairo_create(surface);
    // Paths and line widths are in grid units from here on: at px = 40 one unit is two pixels, and
    // a 1.5 stroke is 3 pixels wide.
    cairo_scale(cr, px / 20.0, px / 20.0);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    const IconPaths& paths = icon_data(icon);
    if (const auto fill = parse_icon_path(paths.fill)) {
        trace_path(cr, *fill);
        // Filling also clears Cairo's current path, so the fill's outline is not stroked below.
        cairo_fill(cr);
    }
    if (const auto stroke = parse_icon_path(paths.stroke)) {
        trace_path(cr, *stroke);
        cairo_set_line_width(cr, stroke_width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_miter_limit(cr, 4.0);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // Cairo may still hold pending drawing, so the flush must come before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    // Cairo's pixels are native-endian 32-bit words with alpha in the top byte; only the alpha
    // (the coverage) is kept, under white.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Cairo gives null data for a surface it could not create; the mask then stays as blank made
    // it, still px by px.
    if (data != nullptr) {
        for (uint32_t y = 0; y < px; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
            for (uint32_t x = 0; x < px; ++x) {
                uint8_t* p = out.pixel(x, y);
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(row[x] >> 24);
            }
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

void paint_icon(IconCache& cache, ImDrawList* list, Icon icon, ImVec2 min, ImVec2 max,
                Color32 tint) {
    const float w = max.x - min.x, h = max.y - min.y;
    const float side = (w < h || w > h) ? std::min(w, h) : w;  // the width when unordered
    const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
    const uint32_t px = icon_pixel_size(side, ppp);
    const uint64_t id = cache.texture(icon, px, icon_stroke_width(side));
    // The drawn size comes from the whole pixel count, not from side, so one texel covers one
    // device pixel: a side of 15 at scale 1.5 gives round(22.5) = 23 pixels, or 15.33 points.
    const float size = float(px) / ppp;
    // Rounds in device pixels and returns to points; a corner between pixels would let linear
    // filtering soften the icon.
    const auto snap = [ppp](float v) { return std::round(v * ppp) / ppp; };
    const ImVec2 corner(snap((min.x + max.x) / 2 - size / 2), snap((min.y + max.y) / 2 - size / 2));
    // The mask is straight alpha: the toolkit's own blending multiplies the tint by it.
    list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)), corner,
                   ImVec2(corner.x + size, corner.y + size), ImVec2(0, 0), ImVec2(1, 1),
                   straight_u32(tint));
}

}  // namespace ivelorn
