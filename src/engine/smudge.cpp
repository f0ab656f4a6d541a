/*
 * Drags layer colour along a pointer path. smudge_stroke_to walks from the last dab towards the
 * new sample in short steps, and for each step smudge_dab blends the pixels towards those found at
 * the previous dab's position. Dabs write to the layer one after another, so each picks up what
 * the one before it left and their order matters. The stroke's `last` carries the path from call
 * to call, and `touched` gathers the tiles written.
 */
#include "engine/smudge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/numeric.h"

namespace ivelorn {
namespace {

using Rgba = std::array<float, 4>;

// Reads layer pixels as floats, remembering the last tile looked up (a dab reads its
// neighbourhood over and over). Negative coordinates and missing tiles read transparent.
struct LayerReader {
    const TileMap<Tile>& tiles;
    TileKey key{INT32_MIN, INT32_MIN};
    // Null also records a tile that was looked up and not found. The pointer holds only while the
    // map is unchanged, so smudge_dab makes a new reader for each dab and writes after its last
    // read.
    const Tile* tile = nullptr;

    // 64-bit coordinates let sample_at ask for the neighbour at ix + 1 without overflow; the range
    // check must come before the narrowing casts.
    Rgba at(int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX) return {};
        const auto cx = static_cast<int32_t>(x);
        const auto cy = static_cast<int32_t>(y);
        const TileKey k = tile_key_of(cx, cy);
        if (k != key) {
            key = k;
            tile = tile_get(tiles, k);
        }
        if (!tile) return {};
        const uint8_t* p = &tile->px[tile_index(cx, cy) * 4];
        return {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    }
};

Rgba lerp(const Rgba& a, const Rgba& b, float t) {
    Rgba out;
    for (int c = 0; c < 4; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
    return out;
}

// Bilinear sample at (x, y) with pixel (i, j) at the integer corner.
Rgba sample_at(LayerReader& reader, float x, float y) {
    // floor, not truncation, keeps the fractions in 0..1 left of the origin: x = -0.25 gives pixel
    // -1 and fraction 0.75.
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    const auto ix = static_cast<int64_t>(fx0);
    const auto iy = static_cast<int64_t>(fy0);
    const float fx = x - fx0;
    const float fy = y - fy0;
    const Rgba top = lerp(reader.at(ix, iy), reader.at(ix + 1, iy), fx);
    const Rgba bottom = lerp(reader.at(ix, iy + 1), reader.at(ix + 1, iy + 1), fx);
    return lerp(top, bottom, fy);
}

// A tile missing from the selection counts as wholly unselected.
uint8_t coverage_at(const TileMap<MaskTile>& selection, int32_t x, int32_t y) {
    const MaskTile* m = tile_get(selection, tile_key_of(x, y));
    return m ? m->v[tile_index(x, y)] : 0;
}

struct NewPixel {
    int32_t x = 0;
    int32_t y = 0;
    std::array<uint8_t, 4> px{};
};

// One dab at c with radius m and weight w0, pulling colour from `offset` away.
void smudge_dab(SmudgeStroke& sm, Layer& layer, float cx, float cy, float m, float w0,
                float offset_x, float offset_y, std::vector<NewPixel>& out) {
    const Brush& b = sm.brush;
    // Weight is full up to radius g, then falls off with the square of f. With m = 10 and hardness
    // 0.5, g and fall are both 5, so a pixel 7.5 px from the centre gets f = 0.5 and a quarter of
    // w0.
    const float g = std::clamp(b.hardness, 0.0f, 0.95f) * m;
    const float fall = std::fmax(m - g, 0.5f);
    // The box is clipped to the canvas, with x1 and y1 exclusive; the distance test in the loop
    // cuts out the actual circle.
    const int64_t x0 = std::max<int64_t>(0, sat_cast<int32_t>(std::floor(cx - m - 1.0f)));
    const int64_t y0 = std::max<int64_t>(0, sat_cast<int32_t>(std::floor(cy - m - 1.0f)));
    const int64_t x1 = std::min<int64_t>(sm.width, sat_cast<int32_t>(std::ceil(cx + m + 1.0f)));
    const int64_t y1 = std::min<int64_t>(sm.height, sat_cast<int32_t>(std::ceil(cy + m + 1.0f)));
    if (x0 >= x1 || y0 >= y1) return;
    LayerReader reader{layer.tiles};
    out.clear();
    for (int64_t py = y0; py < y1; ++py) {
        for (int64_t px = x0; px < x1; ++px) {
            const float ddx = static_cast<float>(px) + 0.5f - cx;
            const float ddy = static_cast<float>(py) + 0.5f - cy;
            const float d = std::sqrt(ddx * ddx + ddy * ddy);
            if (d >= m) continue;
            const float f = d <= g ? 1.0f : 1.0f - std::fmin((d - g) / fall, 1.0f);
            float weight = f * f * w0;
            if (sm.selection) {
                weight *= static_cast<float>(coverage_at(*sm.selection, static_cast<int32_t>(px),
                                                         static_cast<int32_t>(py))) /
                          255.0f;
            }
            // Written as a negated test so that a NaN weight is skipped too.
            if (!(weight > 0.0f)) continue;
            // sample_at puts pixels at whole coordinates, so no half pixel is added here: an
            // offset of -1.5 mixes px - 2 and px - 1 equally.
            const Rgba s = sample_at(reader, static_cast<float>(px) + offset_x,
                                     static_cast<float>(py) + offset_y);
            const Rgba c = reader.at(px, py);
            // Equal pixels are left out of the write list, so a tile where nothing differs is not
            // marked as touched.
            if (s == c) continue;
            NewPixel n{static_cast<int32_t>(px), static_cast<int32_t>(py)};
            for (int ch = 0; ch < 4; ++ch) {
                // The 0.5 rounds to nearest on truncation: from 100 towards 200 at weight 0.25
                // gives 125.5, stored as 125.
                const float v = std::fmax(0.0f, (s[ch] - c[ch]) * weight + c[ch] + 0.5f);
                n.px[ch] = static_cast<uint8_t>(std::min(255, sat_cast<int32_t>(v)));
            }
            // Colours are premultiplied, so no channel may exceed alpha; alpha is raised to the
            // largest channel.
            n.px[3] = std::max({n.px[0], n.px[1], n.px[2], n.px[3]});
            out.push_back(n);
        }
    }
    // Written only now, so that every read of the dab saw the layer as it was before it.
    for (const NewPixel& n : out) {
        const TileKey k = tile_key_of(n.x, n.y);
        Tile& t = layer_tile_mut(layer, k.tx, k.ty);
        std::copy(n.px.begin(), n.px.end(), &t.px[tile_index(n.x, n.y) * 4]);
        sm.touched.insert(k);
    }
}

}  // namespace

SmudgeStroke smudge_stroke_new(const Brush& brush, float strength, uint32_t width,
                               uint32_t height) {
    SmudgeStroke s;
    s.brush = brush;
    // The size comes from the settings file unchecked: a huge one would make every dab copy the
    // whole canvas.
    s.brush.size = std::fmin(s.brush.size, MAX_TOOL_SIZE);
    // fmax returns the other operand for a NaN, so a NaN strength becomes 0 and the stroke changes
    // nothing.
    s.strength = std::fmin(std::fmax(strength, 0.0f), 1.0f);
    s.width = width;
    s.height = height;
    return s;
}

void smudge_stroke_to(SmudgeStroke& sm, Layer& layer, float x, float y, float pressure) {
    // A NaN point would poison `last`, and one far away would stop the spacing walk progressing.
    const std::optional<StrokeSample> in = clean_stroke_sample({x, y, pressure});
    if (!in) return;
    if (!sm.last) {
        sm.last = *in;
        return;
    }
    const Brush& b = sm.brush;
    const StrokeSample a = *sm.last;
    const float dx = in->x - a.x;
    const float dy = in->y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float q = in->pressure;
    // The step is 8% of the diameter at the new sample's pressure, held to 0.5..3 px: at full
    // pressure size 20 gives 1.6 and size 50 gives 3.
    const float step = std::clamp(
        std::fmax((1.0f - (1.0f - std::clamp(q, 0.0f, 1.0f)) * b.size_pressure) * b.size, 0.3f) *
            0.08f,
        0.5f, 3.0f);
    float prev_x = a.x;
    float prev_y = a.y;
    std::optional<StrokeSample> laid;
    std::vector<NewPixel> pixels;
    // A move shorter than one step lays nothing and leaves `last` alone, so short moves add up. It
    // also means len is never zero in the division below.
    for (float dist = step; dist <= len; dist += step) {
        const float t = dist / len;
        const float cx = a.x + dx * t;
        const float cy = a.y + dy * t;
        const float p = std::clamp(a.pressure + (q - a.pressure) * t, 0.0f, 1.0f);
        // A radius of at least 1 px makes the circle contain a pixel centre wherever it lands.
        const float m =
            std::fmax(std::fmax((1.0f - b.size_pressure * (1.0f - p)) * b.size, 0.3f) * 0.5f, 1.0f);
        const float w0 =
            sm.strength * std::clamp((1.0f - b.flow_pressure * (1.0f - p)) * b.flow, 0.0f, 1.0f);
        // The offset points from this dab back to the previous one, or to the starting point for
        // the first dab.
        smudge_dab(sm, layer, cx, cy, m, w0, prev_x - cx, prev_y - cy, pixels);
        prev_x = cx;
        prev_y = cy;
        laid = StrokeSample{cx, cy, p};
    }
    // Continues from the last dab, not from the input point: with step 3 and length 10 the dabs
    // fall at 3, 6 and 9, and the next call starts from 9.
    if (laid) sm.last = laid;
}

}  // namespace ivelorn
