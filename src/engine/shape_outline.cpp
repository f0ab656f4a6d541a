/*
 * Turns a shape into an ordered list of outline points. shape_outline_points chooses by the kind
 * of shape: lines and polylines go straight through densify_outline, a polygon is closed first and
 * trimmed afterwards, and an ellipse is sampled by angle. run_steps sets the step count both when
 * an edge is cut and when the polygon's overlap is trimmed, so the two uses must stay in
 * agreement.
 */
#include "engine/shape_outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/numeric.h"

namespace ivelorn {
namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr uint32_t MIN_ELLIPSE_SEGMENTS = 48;
constexpr uint32_t MAX_ELLIPSE_SEGMENTS = 4000;

// Steps of at most 2 px along p -> q, at least one. A run of non-finite length gets one step
// rather than billions.
uint32_t run_steps(Vec2 p, Vec2 q) {
    const float steps = std::ceil(std::hypot(q.x - p.x, q.y - p.y) * 0.5f);
    if (!std::isfinite(steps)) return 1;
    // Coincident points give 0 steps; raising that to 1 keeps densify_outline from dividing by
    // zero.
    return std::max(sat_cast<uint32_t>(steps), uint32_t{1});
}

std::vector<Vec2> ellipse_outline(const QuickShape::Ellipse& e) {
    // With a = b = 100 this gives 320 segments, just under 2 px each on a 628 px circumference.
    // The limits take over when a + b is below 30 or above 2500.
    const uint32_t n = std::clamp(sat_cast<uint32_t>((e.a + e.b) * 1.6f), MIN_ELLIPSE_SEGMENTS,
                                  MAX_ELLIPSE_SEGMENTS);
    const float cos_r = std::cos(e.rot);
    const float sin_r = std::sin(e.rot);
    std::vector<Vec2> out;
    out.reserve(n + 2);
    // Point n closes the loop and point n + 1 is the extra step, hence n + 2 points.
    for (uint32_t i = 0; i <= n + 1; ++i) {
        const float t = (static_cast<float>(i) / static_cast<float>(n)) * TWO_PI;
        const float ca = e.a * std::cos(t);
        const float sb = e.b * std::sin(t);
        out.push_back({e.c.x + ca * cos_r - sb * sin_r, e.c.y + ca * sin_r + sb * cos_r});
    }
    return out;
}

std::vector<Vec2> polygon_outline(const std::vector<Vec2>& corners) {
    if (corners.empty()) return {};
    // Corners A, B, C become A, B, C, A, B, so the first edge is walked twice.
    std::vector<Vec2> round(corners);
    round.push_back(corners[0]);
    round.push_back(corners.size() > 1 ? corners[1] : corners[0]);
    std::vector<Vec2> out = densify_outline(round);
    // Keep one step of the first edge's second pass.
    const size_t first_edge = run_steps(round[0], round[1]);
    // A square with 10 px sides has 5 steps per edge: 26 points with the second pass, 22 once all
    // but one of its steps are dropped. The inner min keeps the unsigned subtraction from
    // wrapping.
    out.resize(std::max(out.size() - std::min(out.size(), first_edge) + 1, size_t{2}));
    return out;
}

}  // namespace

std::vector<Vec2> densify_outline(std::span<const Vec2> points) {
    if (points.empty()) return {};
    std::vector<Vec2> out{points[0]};
    for (size_t i = 1; i < points.size(); ++i) {
        const Vec2 p = points[i - 1];
        const Vec2 q = points[i];
        const uint32_t steps = run_steps(p, q);
        const float s = static_cast<float>(steps);
        // Starts at 1 because p is already in the list, as the first point or as the end of the
        // previous run.
        for (uint32_t j = 1; j <= steps; ++j) {
            const float t = static_cast<float>(j) / s;
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

std::vector<Vec2> shape_outline_points(const QuickShape& shape) {
    if (const auto* line = std::get_if<QuickShape::Line>(&shape.shape)) {
        const Vec2 ends[2] = {line->start, line->end};
        return densify_outline(ends);
    }
    if (const auto* chain = std::get_if<QuickShape::Polyline>(&shape.shape)) {
        return densify_outline(chain->points);
    }
    if (const auto* polygon = std::get_if<QuickShape::Polygon>(&shape.shape)) {
        return polygon_outline(polygon->points);
    }
    // std::get throws for any other alternative, so a new kind of shape needs its own branch
    // above.
    return ellipse_outline(std::get<QuickShape::Ellipse>(shape.shape));
}

}  // namespace ivelorn
