/*
 * Turns pointer samples into spaced dabs. stroke_add_point cleans and smooths a sample, then hands
 * the smoothed point to stroke_segment_to, which walks there from the anchor and stamps along the
 * way. The anchor, the carried distance and the travelled length link one segment to the next, so
 * samples must arrive in drawing order. stroke_finish closes the gap that smoothing leaves at the
 * end, and stroke_replay sends stored samples down the same path.
 */
#include "engine/stroke.h"

#include <algorithm>
#include <cmath>

#include "engine/dab.h"

namespace ivelorn {

Stroke stroke_new(const Brush& brush, Rgb colour, bool erase, bool alpha_lock, uint32_t width,
                  uint32_t height) {
    Stroke s;
    s.brush = brush;
    s.colour = colour;
    s.erase = erase;
    s.alpha_lock = alpha_lock;
    s.width = width;
    s.height = height;
    s.centre = {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
    return s;
}

void stroke_add_point(Stroke& stroke, float x, float y, float pressure) {
    const std::optional<StrokeSample> in = clean_stroke_sample({x, y, pressure});
    if (!in) return;
    stroke.samples.push_back(*in);
    const float p = std::clamp(in->pressure, 0.0f, 1.0f);
    stroke.last_raw = StrokeSample{in->x, in->y, p};
    if (!stroke.smoothed) {
        stroke.smoothed = StrokeSample{in->x, in->y, p};
    } else {
        const float s = std::clamp(stroke.brush.streamline, 0.0f, 1.0f);
        // The share of the gap closed per sample: streamline 0.8 gives 0.2. The 0.07 floor keeps
        // the point moving even at streamline 1.
        const float k = std::max(1.0f - s, 0.07f);
        StrokeSample& m = *stroke.smoothed;
        m.x = m.x + k * (in->x - m.x);
        m.y = m.y + k * (in->y - m.y);
        // Pressure closes half its gap whatever the streamline, so it is smoothed in a replay as
        // well: 0.4 followed by 0.8 gives 0.6.
        m.pressure = m.pressure + (p - m.pressure) * 0.5f;
    }
    stroke_segment_to(stroke, *stroke.smoothed);
}

void stroke_segment_to(Stroke& stroke, StrokeSample target) {
    const std::optional<StrokeSample> t = clean_stroke_sample(target);
    if (!t) return;
    if (!stroke.anchor) {
        stamp_dab(stroke, *t);
        stroke.anchor = *t;
        return;
    }
    const StrokeSample a = *stroke.anchor;
    const float dx = t->x - a.x;
    const float dy = t->y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len < 0.001f) return;  // tiny moves add up: the anchor stays

    const Brush& b = stroke.brush;
    // A zero, negative or non-finite taper length would divide 0 by 0: no taper then.
    const float taper_len = b.size * b.taper;
    const bool tapered = b.taper > 0.0f && std::isfinite(taper_len) && taper_len > 0.0f;
    DabTiles tiles;  // nothing else touches the stroke during the walk
    float walked = 0.0f;
    float h = a.pressure;
    for (;;) {
        const float pc = std::clamp(h, 0.0f, 1.0f);
        const float diameter = std::max(0.3f, (1.0f - (1.0f - pc) * b.size_pressure) * b.size);
        // Spacing starts at 15% of the full step and reaches 100% once travelled equals taper_len;
        // halfway it is 57.5%.
        const float taper =
            tapered ? std::min(stroke.travelled / taper_len * 0.85f + 0.15f, 1.0f) : 1.0f;
        // max with 0.3 first: a NaN step (from a NaN brush value) becomes 0.3, so the loop ends.
        const float step = std::max(0.3f, diameter * b.spacing * taper);
        // Distance from the anchor to the next dab. With a constant step of 4, 3 px carried in and
        // a length of 10, dabs fall at 1, 5 and 9, and 1 px is carried out.
        const float next = step - stroke.carried + walked;
        if (!(next <= len)) break;
        stroke.carried = 0.0f;
        const float f = next / len;
        const StrokeSample dab{a.x + dx * f, a.y + dy * f,
                               a.pressure + (t->pressure - a.pressure) * f};
        stroke.travelled += step;
        stamp_dab(stroke, dab, tiles);
        walked = next;
        // The next step follows this dab's pressure: a size-pressure brush spaces its dabs by
        // the size it has reached, also inside one long segment from a fast pen.
        h = dab.pressure;
    }
    // If no dab was laid, walked is 0 and the whole length is added to what was carried.
    stroke.carried = stroke.carried + (len - walked);
    stroke.anchor = *t;
}

void stroke_finish(Stroke& stroke) {
    if (!stroke.last_raw || !stroke.smoothed) return;
    const float dx = stroke.last_raw->x - stroke.smoothed->x;
    const float dy = stroke.last_raw->y - stroke.smoothed->y;
    if (std::sqrt(dx * dx + dy * dy) > 0.5f) {
        // Keeps the smoothed pressure so that the tail does not jump in width. A second call does
        // nothing, because the anchor is already at the pointer.
        stroke_segment_to(stroke,
                          {stroke.last_raw->x, stroke.last_raw->y, stroke.smoothed->pressure});
    }
}

Stroke stroke_restart(const Stroke& stroke) {
    Stroke s = stroke_new(stroke.brush, stroke.colour, stroke.erase, stroke.alpha_lock,
                          stroke.width, stroke.height);
    s.selection = stroke.selection;
    s.symmetry = stroke.symmetry;
    // stroke_new puts the centre in the middle of the canvas, so a moved one must be copied.
    // Samples, coverage and walk state start empty.
    s.centre = stroke.centre;
    return s;
}

// `samples` must not view stroke.samples: stroke_add_point appends to that vector, which can
// reallocate it during the loop.
void stroke_replay(Stroke& stroke, std::span<const StrokeSample> samples) {
    const float streamline = stroke.brush.streamline;
    stroke.brush.streamline = 0.0f;
    for (const StrokeSample& s : samples) stroke_add_point(stroke, s.x, s.y, s.pressure);
    stroke_finish(stroke);
    stroke.brush.streamline = streamline;
}

}  // namespace ivelorn
