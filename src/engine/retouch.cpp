/*
 * Lays soft round dabs that blur or warp a layer's pixels, spaced evenly along a pointer stroke.
 * retouch_stroke_to cleans each pointer sample and splits the travel since the last handled point
 * into calls of retouch_dab. A dab works out each new pixel from a copy of its surroundings and
 * writes only the pixels that changed, noting their tiles in `touched`. The warps run backwards:
 * for each output pixel they compute the place to read, and sample_bilinear fetches it.
 */
#include "engine/retouch.h"

#include <algorithm>
#include <cmath>

#include "engine/blur.h"
#include "engine/brush.h"
#include "engine/filter.h"
#include "engine/numeric.h"
#include "engine/stroke.h"

namespace ivelorn {
namespace {

using Rgba = std::array<float, 4>;

Rgba lerp(const Rgba& a, const Rgba& b, float t) {
    Rgba out;
    for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
    return out;
}

Rgba pixel_of(const std::vector<uint8_t>& px, size_t i) {
    return {float(px[i]), float(px[i + 1]), float(px[i + 2]), float(px[i + 3])};
}

float step_of(const RetouchStroke& s) {
    // Push lays closer dabs than the other modes: at size 40 it steps 2.4 pixels, they step 6. The
    // lower bound limits the dab count of a long move.
    return std::clamp(s.size * (s.mode == RetouchMode::Push ? 0.06f : 0.15f), 0.5f, 8.0f);
}

}  // namespace

RetouchStroke retouch_stroke_new(RetouchMode mode, float size, float strength, uint32_t width,
                                 uint32_t height) {
    RetouchStroke s;
    s.mode = mode;
    // The size comes from the settings file unchecked: a huge one would make every dab copy and
    // blur the whole canvas. (fmax and fmin also turn a NaN into the nearer limit.)
    s.size = std::fmin(std::fmax(size, 2.0f), MAX_TOOL_SIZE);
    s.strength = std::fmin(std::fmax(strength, 0.0f), 1.0f);
    s.width = width;
    s.height = height;
    return s;
}

std::array<float, 4> sample_pixel_clamped(const RegionSnapshot& r, float x, float y) {
    // With no pixels the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (r.width == 0 || r.height == 0) return {};
    const int64_t ix = std::clamp<int64_t>(sat_cast<int64_t>(x), 0, int64_t{r.width} - 1);
    const int64_t iy = std::clamp<int64_t>(sat_cast<int64_t>(y), 0, int64_t{r.height} - 1);
    return pixel_of(r.px, (size_t(iy) * r.width + size_t(ix)) * 4);
}

std::array<float, 4> sample_bilinear(const RegionSnapshot& r, float x, float y) {
    // Beyond one pixel outside the region both neighbours are the same edge pixel, so holding u
    // and v there changes no sample, and keeps i + 1 from running past a saturated index.
    const float u =
        std::clamp(x - 0.5f - static_cast<float>(r.x), -1.0f, static_cast<float>(r.width));
    const float v =
        std::clamp(y - 0.5f - static_cast<float>(r.y), -1.0f, static_cast<float>(r.height));
    // A pixel centre gives back that pixel alone: in a region at 0, x = 10.5 gives i = 10 and fx =
    // 0, while x = 11 mixes pixels 10 and 11 half and half.
    const float i = std::floor(u);
    const float j = std::floor(v);
    const float fx = u - i;
    const float fy = v - j;
    const Rgba top = lerp(sample_pixel_clamped(r, i, j), sample_pixel_clamped(r, i + 1, j), fx);
    const Rgba bottom =
        lerp(sample_pixel_clamped(r, i, j + 1), sample_pixel_clamped(r, i + 1, j + 1), fx);
    return lerp(top, bottom, fy);
}

void retouch_dab(RetouchStroke& s, Layer& layer, Vec2 previous, Vec2 point, float pressure,
                 float rate) {
    const float p = std::fmin(std::fmax(pressure, 0.0f), 1.0f);
    // Pressure 0 still gives 40% of the full radius: at size 40 the radius runs from 8 to 20.
    const float radius = std::fmax((p * 0.6f + 0.4f) * s.size * 0.5f, 1.5f);
    const float cx = point.x;
    const float cy = point.y;
    const int64_t x0 = std::max<int64_t>(0, sat_cast<int32_t>(std::floor(cx - radius - 1.0f)));
    const int64_t y0 = std::max<int64_t>(0, sat_cast<int32_t>(std::floor(cy - radius - 1.0f)));
    const int64_t x1 = std::min<int64_t>(s.width, sat_cast<int32_t>(std::ceil(cx + radius + 1.0f)));
    const int64_t y1 =
        std::min<int64_t>(s.height, sat_cast<int32_t>(std::ceil(cy + radius + 1.0f)));
    if (x0 >= x1 || y0 >= y1) return;

    // The snapshot: the dab box and the blur's reach around it.
    const int64_t m = sat_cast<int32_t>(std::ceil(0.6f * radius));
    RegionSnapshot snap;
    const int64_t sx0 = std::max<int64_t>(0, x0 - m - 2);
    const int64_t sy0 = std::max<int64_t>(0, y0 - m - 2);
    const int64_t sx1 = std::min<int64_t>(s.width, x1 + m + 2);
    const int64_t sy1 = std::min<int64_t>(s.height, y1 + m + 2);
    snap.x = static_cast<int32_t>(sx0);
    snap.y = static_cast<int32_t>(sy0);
    snap.width = static_cast<uint32_t>(sx1 - sx0);
    snap.height = static_cast<uint32_t>(sy1 - sy0);
    snap.px = crop_layer_region(layer.tiles, snap.x, snap.y, snap.width, snap.height);
    bool any = false;
    // Looks at alpha alone, over the whole snapshot and not just the dab box, because a blur or
    // warp can carry pixels in from the margin.
    for (size_t i = 3; i < snap.px.size() && !any; i += 4) any = snap.px[i] != 0;
    if (!any) return;  // nothing to move

    std::vector<uint8_t> blurred;
    if (s.mode == RetouchMode::Blur) {
        // Blurred once for the whole snapshot, in the same layout, so one offset serves both
        // buffers; the other modes leave it empty.
        blurred = snap.px;
        gaussian_blur(blurred, snap.width, snap.height, std::clamp(0.35f * radius, 1.0f, 16.0f));
    }
    const float w = std::fmin(std::fmax(rate, 0.0f), 1.0f) * s.strength;
    const float move_x = cx - previous.x;
    const float move_y = cy - previous.y;

    for (int64_t py = y0; py < y1; ++py) {
        for (int64_t px = x0; px < x1; ++px) {
            const float dx = static_cast<float>(px) + 0.5f - cx;
            const float dy = static_cast<float>(py) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d >= radius) continue;
            const float t = d / radius;
            // Smooth falloff from 1 at the centre to 0 at the rim, passing 0.5 at half the radius,
            // so a dab has no hard edge.
            float k = 1.0f - (3.0f - 2.0f * t) * t * t;
            const auto ix = static_cast<int32_t>(px);
            const auto iy = static_cast<int32_t>(py);
            if (s.selection) {
                const MaskTile* mt = tile_get(*s.selection, tile_key_of(ix, iy));
                k *= mt ? static_cast<float>(mt->v[tile_index(ix, iy)]) / 255.0f : 0.0f;
            }
            if (!(k > 0.0f)) continue;
            const size_t i = (size_t(py - sy0) * snap.width + size_t(px - sx0)) * 4;
            const Rgba src = pixel_of(snap.px, i);
            Rgba n;
            switch (s.mode) {
                case RetouchMode::Blur: {
                    const Rgba b = pixel_of(blurred, i);
                    const float f = std::fmin(k * w * 0.7f, 1.0f);
                    for (int c = 0; c < 4; ++c) n[c] = src[c] + (b[c] - src[c]) * f;
                    break;
                }
                case RetouchMode::Push: {
                    const float sw = std::fmax(w, 0.15f);
                    // Reads from behind the motion: with k = 1, sw = 0.5 and a move of 4 to the
                    // right, the pixel comes from 2 to the left.
                    n = sample_bilinear(snap, static_cast<float>(px) + 0.5f - move_x * k * sw,
                                        static_cast<float>(py) + 0.5f - move_y * k * sw);
                    break;
                }
                case RetouchMode::TwirlRight:
                case RetouchMode::TwirlLeft: {
                    float a = k * w * 0.12f;
                    // The angle turns the place read, not the picture, so a clockwise twirl needs
                    // the negative one.
                    if (s.mode == RetouchMode::TwirlRight) a = -a;
                    const float ca = std::cos(a);
                    const float sa = std::sin(a);
                    n = sample_bilinear(snap, cx + dx * ca - dy * sa, cy + dx * sa + dy * ca);
                    break;
                }
                case RetouchMode::Pinch:
                case RetouchMode::Expand: {
                    // A factor above 1 reads farther out and so draws the picture in: with k * w =
                    // 0.5, Pinch reads 10.4 from the centre for a pixel 10 away.
                    const float e =
                        s.mode == RetouchMode::Pinch ? 1.0f + k * w * 0.08f : 1.0f - k * w * 0.08f;
                    n = sample_bilinear(snap, cx + dx * e, cy + dy * e);
                    break;
                }
            }
            // Skipping equal pixels keeps unchanged tiles out of `touched` and avoids asking for a
            // writable tile.
            if (n == src) continue;
            const float alpha = std::clamp(n[3], 0.0f, 255.0f);
            Tile& tile = layer_tile_mut(layer, ix >> TILE_SHIFT, iy >> TILE_SHIFT);
            uint8_t* out = &tile.px[tile_index(ix, iy) * 4];
            // The cap is the unrounded alpha, which keeps colour at or below alpha after
            // truncation: colour 100.3 with alpha 100.6 stores 100 and 101.
            for (int c = 0; c < 3; ++c) {
                out[c] =
                    static_cast<uint8_t>(sat_cast<int32_t>(std::clamp(n[c] + 0.5f, 0.0f, alpha)));
            }
            out[3] =
                static_cast<uint8_t>(sat_cast<int32_t>(std::clamp(alpha + 0.5f, 0.0f, 255.0f)));
            s.touched.insert(tile_key_of(ix, iy));
        }
    }
}

void retouch_stroke_to(RetouchStroke& s, Layer& layer, float x, float y, float pressure) {
    // NaN or far-away points would poison `last` or make the dab count explode.
    const std::optional<StrokeSample> in = clean_stroke_sample({x, y, pressure});
    if (!in) return;
    const Vec2 p{in->x, in->y};
    if (!s.last) {
        s.last = p;
        if (s.mode == RetouchMode::Blur) retouch_dab(s, layer, p, p, in->pressure, 1.0f);
        return;
    }
    const Vec2 a = *s.last;
    const float dx = p.x - a.x;
    const float dy = p.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float step = step_of(s);
    // `last` stays put on a short move, so slow drags add up: with a step of 6, two moves of 4 in
    // one direction lay nothing, then two dabs.
    if (len < step) return;
    // At most 2.9e6 / 0.5 dabs with clamped coordinates; counted in 64 bits.
    const int64_t n = sat_cast<int64_t>(std::ceil(len / step));
    Vec2 prev = a;
    for (int64_t i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // Ends on p itself rather than a rounded sum, so the last dab sits exactly where the next
        // stretch starts.
        const Vec2 c = i == n ? p : Vec2{a.x + dx * t, a.y + dy * t};
        // `prev` advances with each dab, so Push sees only the motion since the dab before.
        retouch_dab(s, layer, prev, c, in->pressure, 1.0f);
        prev = c;
    }
    s.last = p;
}

}  // namespace ivelorn
