#include "ui/soft_shadow.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/theme.h"

namespace ivelorn {
namespace {

constexpr float PI = 3.14159265f;
// Points on each quarter circle of the outline.
constexpr int ARC_STEPS = 8;
// Samples of the Gaussian across the rows of the shape.
constexpr int ROW_SAMPLES = 8;

// The share of the row at height y (from the shape's centre) that the blur carries to x: the
// row's extent, narrowed where it crosses a rounded corner, blurred along x.
float blurred_row(float x, float y, float sigma, float radius, ImVec2 half) {
    const float into_corner = std::min(half.y - radius - std::abs(y), 0.0f);
    const float reach =
        half.x - radius + std::sqrt(std::max(0.0f, radius * radius - into_corner * into_corner));
    const float k = 1.0f / (sigma * std::sqrt(2.0f));
    return 0.5f * (std::erf((x + reach) * k) - std::erf((x - reach) * k));
}

// A point of the outline with its outward normal.
struct OutlinePoint {
    ImVec2 at, normal;
};

// The rounded rectangle's outline clockwise from its top-right corner; each straight edge gets
// points every `step` within `near` of either end, and none in between, where the shadow does not
// change along the edge.
std::vector<OutlinePoint> outline(ImVec2 min, ImVec2 max, float radius, float step, float near) {
    const ImVec2 centres[4] = {{max.x - radius, min.y + radius},
                               {max.x - radius, max.y - radius},
                               {min.x + radius, max.y - radius},
                               {min.x + radius, min.y + radius}};
    std::vector<OutlinePoint> out;
    for (int corner = 0; corner < 4; ++corner) {
        const float start = (float(corner) - 1.0f) * PI / 2.0f;  // the top-right one from "up"
        for (int i = 0; i <= ARC_STEPS; ++i) {
            const float a = start + float(i) / ARC_STEPS * PI / 2.0f;
            const ImVec2 n(std::cos(a), std::sin(a));
            const ImVec2 c = centres[corner];
            out.push_back({ImVec2(c.x + radius * n.x, c.y + radius * n.y), n});
        }
        // The edge to the next corner.
        const OutlinePoint from = out.back();
        const ImVec2 next = centres[(corner + 1) % 4];
        const ImVec2 to(next.x + radius * from.normal.x, next.y + radius * from.normal.y);
        const float length = std::hypot(to.x - from.at.x, to.y - from.at.y);
        if (!(length > 0.0f)) continue;
        const auto point_at = [&](float d) {
            const float t = d / length;
            return OutlinePoint{
                ImVec2(from.at.x + (to.x - from.at.x) * t, from.at.y + (to.y - from.at.y) * t),
                from.normal};
        };
        std::vector<float> along;
        for (float d = step; d < std::min(near, length); d += step) {
            along.push_back(d);
            along.push_back(length - d);
        }
        std::sort(along.begin(), along.end());
        float last = 0.0f;
        for (const float d : along) {
            if (d - last < step / 2.0f || length - d < step / 2.0f) continue;
            out.push_back(point_at(d));
            last = d;
        }
    }
    return out;
}

}  // namespace

float blurred_rounded_rect(ImVec2 p, ImVec2 min, ImVec2 max, float radius, float sigma) {
    const ImVec2 half((max.x - min.x) / 2.0f, (max.y - min.y) / 2.0f);
    if (!(half.x > 0.0f && half.y > 0.0f)) return 0.0f;
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    const ImVec2 q(p.x - (min.x + max.x) / 2.0f, p.y - (min.y + max.y) / 2.0f);
    if (!(sigma > 0.01f)) {
        // The sharp shape: inside the rounded rectangle or not.
        const float ox = std::max(std::abs(q.x) - (half.x - radius), 0.0f);
        const float oy = std::max(std::abs(q.y) - (half.y - radius), 0.0f);
        return std::abs(q.x) <= half.x && std::abs(q.y) <= half.y &&
                       ox * ox + oy * oy <= radius * radius
                   ? 1.0f
                   : 0.0f;
    }
    // Integrate the blurred rows over the Gaussian across y (midpoint rule over 3 sigma each
    // way, kept to the rows the shape has).
    const float from = std::clamp(-3.0f * sigma, q.y - half.y, q.y + half.y);
    const float to = std::clamp(3.0f * sigma, q.y - half.y, q.y + half.y);
    const float step = (to - from) / ROW_SAMPLES;
    const float norm = 1.0f / (std::sqrt(2.0f * PI) * sigma);
    float sum = 0.0f;
    for (int i = 0; i < ROW_SAMPLES; ++i) {
        const float y = from + (float(i) + 0.5f) * step;
        const float weight = norm * std::exp(-y * y / (2.0f * sigma * sigma));
        sum += blurred_row(q.x, q.y - y, sigma, radius, half) * weight * step;
    }
    return std::clamp(sum, 0.0f, 1.0f);
}

void draw_shadow_around(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, const Shadow& s) {
    if (!(max.x > min.x && max.y > min.y) || s.color.a == 0) return;
    radius = std::clamp(radius, 0.0f, std::min(max.x - min.x, max.y - min.y) / 2.0f);
    const float sigma = float(s.blur) / 2.0f;
    const float spread = float(s.spread);
    const ImVec2 shape_min(min.x + float(s.dx) - spread, min.y + float(s.dy) - spread);
    const ImVec2 shape_max(max.x + float(s.dx) + spread, max.y + float(s.dy) + spread);
    const float shape_radius = std::min(radius + spread, 255.0f);
    const float offset = std::max(std::abs(float(s.dx)), std::abs(float(s.dy)));

    // Rings every third of a sigma out to where the shadow has faded (3 sigma past the shape).
    const float step = std::max(sigma / 3.0f, 1.0f);
    const float out_to = 3.0f * sigma + spread + offset + 1.0f;
    const int rings = int(std::ceil(out_to / step)) + 1;
    const std::vector<OutlinePoint> points =
        outline(min, max, radius, step * 1.5f, out_to + radius + offset);
    const int n = int(points.size());

    const ImU32 straight = straight_u32(s.color);
    const float alpha = float((straight >> IM_COL32_A_SHIFT) & 0xFF);
    const ImU32 rgb = straight & ~(ImU32(0xFF) << IM_COL32_A_SHIFT);
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    list->PrimReserve(n * (rings - 1) * 6, n * rings);
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    for (const OutlinePoint& p : points) {
        for (int k = 0; k < rings; ++k) {
            const float t = float(k) * step;
            const ImVec2 v(p.at.x + p.normal.x * t, p.at.y + p.normal.y * t);
            const float share = blurred_rounded_rect(v, shape_min, shape_max, shape_radius, sigma);
            const ImU32 a = ImU32(std::lround(alpha * share));
            list->PrimWriteVtx(v, uv, rgb | (a << IM_COL32_A_SHIFT));
        }
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        for (int k = 0; k + 1 < rings; ++k) {
            const ImDrawIdx a = ImDrawIdx(base + i * rings + k),
                            b = ImDrawIdx(base + j * rings + k);
            list->PrimWriteIdx(a);
            list->PrimWriteIdx(b);
            list->PrimWriteIdx(ImDrawIdx(b + 1));
            list->PrimWriteIdx(a);
            list->PrimWriteIdx(ImDrawIdx(b + 1));
            list->PrimWriteIdx(ImDrawIdx(a + 1));
        }
    }
}

}  // namespace ivelorn
