// Recognition, in order (all arithmetic in f32):
//   1. too few samples, a path shorter than 12 px or a box diagonal under 8 px: none;
//   2. an open stroke is a Line when every sample stays near the chord, else the Polyline of its
//      simplified corners (none with 6 or more);
//   3. a closed stroke gets an ellipse fit by moments and, from its simplified loop, a polygon of
//      3 to 6 corners; the polygon wins only when it fits strictly better and well, otherwise the
//      ellipse stands when it fits well enough (a circle when its axes are nearly equal).
#include "engine/quick_shape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/format_number.h"

namespace ivelorn {
namespace {

// Below these the stroke is a dab or a scribble, not a shape.
constexpr float MIN_PATH = 12.0f;
constexpr float MIN_DIAGONAL = 8.0f;
// A circle when the short axis is more than this part of the long one.
constexpr float CIRCLE_RATIO = 0.88f;
// Rectangle squaring: |cos| of a corner's angle beyond this (about 74.9..105.1 degrees) refuses.
constexpr float MAX_CORNER_COS = 0.26f;
// The decimal layout of the debug numbers: plain below 1e16 and from 1e-4 up.
constexpr int DEBUG_MAX_INT_DIGITS = 16;
constexpr int DEBUG_MIN_EXP = -4;

float distance(Vec2 p, Vec2 q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

float distance_to_segment(Vec2 q, Vec2 s, Vec2 e) {
    const float dx = e.x - s.x;
    const float dy = e.y - s.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 < 1e-6f) return distance(q, s);
    const float t = std::clamp(((q.x - s.x) * dx + (q.y - s.y) * dy) / d2, 0.0f, 1.0f);
    return distance(q, {s.x + t * dx, s.y + t * dy});
}

// Mean distance of the positions to the nearest edge of the closed polygon.
float mean_polygon_distance(std::span<const Vec2> positions, std::span<const Vec2> corners) {
    float sum = 0.0f;
    for (const Vec2 p : positions) {
        float nearest = INFINITY;
        for (size_t i = 0; i < corners.size(); ++i) {
            const Vec2 next = corners[(i + 1) % corners.size()];
            nearest = std::min(nearest, distance_to_segment(p, corners[i], next));
        }
        sum += nearest;
    }
    return sum / static_cast<float>(positions.size());
}

std::optional<QuickShape> recognise_open(std::span<const Vec2> p, float end_gap, float diagonal) {
    float chord_height = 0.0f;
    for (const Vec2 q : p) {
        chord_height = std::max(chord_height, distance_to_segment(q, p.front(), p.back()));
    }
    if (chord_height < std::max(0.07f * end_gap, 3.0f)) {
        return QuickShape{QuickShape::Line{p.front(), p.back()}};
    }
    std::vector<Vec2> corners = simplify_polyline(p, std::max(0.06f * diagonal, 3.0f));
    if (corners.size() > 5) return std::nullopt;
    return QuickShape{QuickShape::Polyline{std::move(corners)}};
}

std::optional<QuickShape> recognise_closed(std::span<const Vec2> p, float diagonal) {
    const float n = static_cast<float>(p.size());
    float sum_x = 0.0f;
    float sum_y = 0.0f;
    for (const Vec2 q : p) {
        sum_x += q.x;
        sum_y += q.y;
    }
    const Vec2 c{sum_x / n, sum_y / n};

    // Ellipse by moments (population moments: a uniformly sampled ellipse gives back its axes).
    float sxx = 0.0f;
    float syy = 0.0f;
    float sxy = 0.0f;
    for (const Vec2 q : p) {
        const float dx = q.x - c.x;
        const float dy = q.y - c.y;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    sxx /= n;
    syy /= n;
    sxy /= n;
    const float rot = 0.5f * std::atan2(2.0f * sxy, sxx - syy);
    const float m = (sxx + syy) * 0.5f;
    const float r = std::sqrt(sxy * sxy + (sxx - syy) * (sxx - syy) * 0.25f);
    const float a = std::sqrt(2.0f * (m + r));
    const float b = std::sqrt(2.0f * std::max(m - r, 0.0f));

    const float ca = std::max(a, 0.001f);
    const float cb = std::max(b, 0.001f);
    const float cos_r = std::cos(rot);
    const float sin_r = std::sin(rot);
    float ellipse_error = 0.0f;
    for (const Vec2 q : p) {
        const float dx = q.x - c.x;
        const float dy = q.y - c.y;
        const float u = cos_r * dx + sin_r * dy;
        const float v = cos_r * dy - sin_r * dx;
        ellipse_error += std::fabs(std::sqrt((u / ca) * (u / ca) + (v / cb) * (v / cb)) - 1.0f);
    }
    ellipse_error /= n;

    // Polygon: the loop opened at the sample farthest from the centroid, so that the first split
    // of the simplification falls on a real corner.
    size_t far = 0;
    float far_distance = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const float d = distance(p[i], c);
        if (d > far_distance) {
            far_distance = d;
            far = i;
        }
    }
    std::vector<Vec2> loop;
    loop.reserve(p.size() + 1);
    loop.insert(loop.end(), p.begin() + static_cast<ptrdiff_t>(far), p.end());
    loop.insert(loop.end(), p.begin(), p.begin() + static_cast<ptrdiff_t>(far));
    loop.push_back(p[far]);
    std::vector<Vec2> corners = simplify_polyline(loop, std::max(0.07f * diagonal, 3.0f));
    corners.pop_back();
    if (corners.size() >= 3 && corners.size() <= 6) {
        const float polygon_error = 4.0f * mean_polygon_distance(p, corners) / diagonal;
        // A tie goes to the ellipse.
        if (ellipse_error > polygon_error && polygon_error < 0.12f) {
            if (corners.size() == 4) {
                const std::array<Vec2, 4> four{corners[0], corners[1], corners[2], corners[3]};
                if (const auto rect = square_rectangle(four)) {
                    return QuickShape{QuickShape::Polygon{{rect->begin(), rect->end()}}};
                }
            }
            return QuickShape{QuickShape::Polygon{std::move(corners)}};
        }
    }
    if (ellipse_error > 0.15f) return std::nullopt;
    QuickShape::Ellipse e{c, a, b, rot};
    // A NaN ratio (a == 0) does not snap.
    if (b / a > CIRCLE_RATIO) e.a = e.b = (a + b) * 0.5f;
    return QuickShape{e};
}

void write_number(std::string& out, float v) {
    out += format_shortest(v, DEBUG_MAX_INT_DIGITS, DEBUG_MIN_EXP);
}

void write_point(std::string& out, Vec2 p) {
    out += '(';
    write_number(out, p.x);
    out += ", ";
    write_number(out, p.y);
    out += ')';
}

void write_point_list(std::string& out, std::span<const Vec2> points) {
    out += "([";
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) out += ", ";
        write_point(out, points[i]);
    }
    out += "])";
}

}  // namespace

std::optional<QuickShape> recognise_shape(std::span<const StrokeSample> samples) {
    if (samples.size() < 3) return std::nullopt;
    std::vector<Vec2> p;
    p.reserve(samples.size());
    for (const StrokeSample& s : samples) p.push_back({s.x, s.y});

    float length = 0.0f;
    Vec2 lo = p[0];
    Vec2 hi = p[0];
    for (size_t i = 0; i < p.size(); ++i) {
        if (i > 0) length += distance(p[i - 1], p[i]);
        lo = {std::min(lo.x, p[i].x), std::min(lo.y, p[i].y)};
        hi = {std::max(hi.x, p[i].x), std::max(hi.y, p[i].y)};
    }
    const float diagonal = distance(lo, hi);
    if (length < MIN_PATH || diagonal < MIN_DIAGONAL) return std::nullopt;

    const float end_gap = distance(p.front(), p.back());
    const bool closed =
        end_gap < std::max(0.18f * length, 10.0f) && length > 2.2f * diagonal * 0.5f;
    return closed ? recognise_closed(p, diagonal) : recognise_open(p, end_gap, diagonal);
}

// Iterative: a long stroke would otherwise recurse once per kept point. Every split depends only
// on the points of its own range, so marking the kept points range by range gives the same chain
// as the recursive form.
std::vector<Vec2> simplify_polyline(std::span<const Vec2> points, float tolerance) {
    if (points.size() < 3) return {points.begin(), points.end()};
    // Below 0 (or NaN) no distance, not even 0, is within it, and collinear points would split
    // at index 0 for ever: such a tolerance means 0.
    if (!(tolerance > 0.0f)) tolerance = 0.0f;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> ranges{{0, points.size() - 1}};
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        if (last - first < 2) continue;
        // The first of equal maxima wins.
        float widest = 0.0f;
        size_t found = 0;
        for (size_t i = first + 1; i < last; ++i) {
            const float d = distance_to_segment(points[i], points[first], points[last]);
            if (d > widest) {
                widest = d;
                found = i;
            }
        }
        if (tolerance >= widest) continue;
        keep[found] = true;
        ranges.push_back({first, found});
        ranges.push_back({found, last});
    }
    std::vector<Vec2> out;
    for (size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) out.push_back(points[i]);
    }
    return out;
}

std::optional<std::array<Vec2, 4>> square_rectangle(const std::array<Vec2, 4>& p) {
    for (size_t i = 0; i < 4; ++i) {
        const Vec2 corner = p[i];
        const Vec2 prev = p[(i + 3) % 4];
        const Vec2 next = p[(i + 1) % 4];
        const Vec2 e{prev.x - corner.x, prev.y - corner.y};
        const Vec2 f{next.x - corner.x, next.y - corner.y};
        const float lengths = std::hypot(e.x, e.y) * std::hypot(f.x, f.y);
        const float cos_angle = std::fabs(e.x * f.x + e.y * f.y) / std::max(lengths, 0.001f);
        if (cos_angle > MAX_CORNER_COS) return std::nullopt;
    }
    const float t = std::atan2(p[1].y - p[0].y, p[1].x - p[0].x);
    const float ct = std::cos(t);
    const float st = std::sin(t);
    float umin = INFINITY;
    float umax = -INFINITY;
    float vmin = INFINITY;
    float vmax = -INFINITY;
    for (const Vec2 q : p) {
        const float u = ct * q.x + st * q.y;
        const float v = ct * q.y - st * q.x;
        umin = std::min(umin, u);
        umax = std::max(umax, u);
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
    }
    const auto turned_back = [&](float u, float v) {
        return Vec2{u * ct - v * st, u * st + v * ct};
    };
    return std::array<Vec2, 4>{turned_back(umin, vmin), turned_back(umax, vmin),
                               turned_back(umax, vmax), turned_back(umin, vmax)};
}

std::string quick_shape_debug(const QuickShape& shape) {
    std::string out;
    if (const auto* line = std::get_if<QuickShape::Line>(&shape.shape)) {
        out += "Line(";
        write_point(out, line->start);
        out += ", ";
        write_point(out, line->end);
        out += ')';
    } else if (const auto* chain = std::get_if<QuickShape::Polyline>(&shape.shape)) {
        out += "Polyline";
        write_point_list(out, chain->points);
    } else if (const auto* polygon = std::get_if<QuickShape::Polygon>(&shape.shape)) {
        out += "Polygon";
        write_point_list(out, polygon->points);
    } else if (const auto* e = std::get_if<QuickShape::Ellipse>(&shape.shape)) {
        out += "Ellipse { c: ";
        write_point(out, e->c);
        out += ", a: ";
        write_number(out, e->a);
        out += ", b: ";
        write_number(out, e->b);
        out += ", rot: ";
        write_number(out, e->rot);
        out += " }";
    }
    return out;
}

}  // namespace ivelorn
