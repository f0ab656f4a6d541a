/*
 * Paints a sample stroke through the stroke engine and turns its coverage into a strip in the text
 * colour. The preset is first limited to sizes and opacities that show, then a synthetic pen path
 * is fed in, finished and applied to one blank tile, from which the strip is cut.
 */
#include "ui/brush_preview.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/numeric.h"
#include "engine/stroke.h"
#include "engine/stroke_apply.h"

namespace ivelorn {
namespace {

constexpr float PI_F = 3.14159265f;

}  // namespace

Brush preview_brush(const Brush& preset) {
    Brush b = preset;
    // NaN sizes or opacities from a hand-edited file would paint nothing at all.
    b.size = std::isnan(b.size) ? 2.0f : std::clamp(b.size, 2.0f, 20.0f);
    // NaN needs its own test, since std::max returns its first argument when the comparison is
    // false.
    b.opacity = std::isnan(b.opacity) ? 0.6f : std::max(b.opacity, 0.6f);
    return b;
}

std::vector<uint8_t> render_brush_preview(const Brush& preset, Color32 text) {
    Stroke stroke = stroke_new(preview_brush(preset), Rgb{0, 0, 0}, false, false, PREVIEW_WIDTH,
                               PREVIEW_HEIGHT);
    constexpr int STEPS = 80;
    // 81 points, both ends included. At i = 20, t is 0.25: x = 61, y = 33, pressure about 0.71; at
    // the ends pressure is held at 0.08.
    for (int i = 0; i <= STEPS; ++i) {
        const float t = float(i) / float(STEPS);
        stroke_add_point(stroke, 12.0f + 196.0f * t, 22.0f + 11.0f * std::sin(2.0f * PI_F * t),
                         std::max(std::sin(PI_F * t), 0.08f));
    }
    stroke_finish(stroke);
    std::vector<uint8_t> tile(TILE_PIXELS * 4, 0);
    apply_stroke_tile(stroke, 0, 0, tile.data());

    // Only the coverage counts: the strip is the text colour at the stroke's alpha.
    std::vector<uint8_t> out(size_t(PREVIEW_WIDTH) * PREVIEW_HEIGHT * 4);
    for (uint32_t y = 0; y < PREVIEW_HEIGHT; ++y) {
        for (uint32_t x = 0; x < PREVIEW_WIDTH; ++x) {
            const uint8_t a = tile[tile_index(int32_t(x), int32_t(y)) * 4 + 3];
            uint8_t* p = &out[(size_t(y) * PREVIEW_WIDTH + x) * 4];
            p[0] = premultiply(text.r, a);
            p[1] = premultiply(text.g, a);
            p[2] = premultiply(text.b, a);
            p[3] = a;
        }
    }
    return out;
}

std::string brush_preview_key(const Brush& b, Color32 text) {
    std::string key = b.name;
    key += '\0';
    // The raw bits go into the key, so even a NaN gives a stable one. A field added to Brush must
    // be added here too.
    for (const float v :
         {b.size, b.opacity, b.flow, b.hardness, b.spacing, b.size_pressure, b.flow_pressure,
          b.streamline, b.grain, b.taper, b.roundness, b.angle, b.scatter, b.jitter}) {
        const auto bits = std::bit_cast<uint32_t>(v);
        key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    }
    key += b.buildup ? '1' : '0';
    key.append({char(text.r), char(text.g), char(text.b), char(text.a)});
    return key;
}

}  // namespace ivelorn
