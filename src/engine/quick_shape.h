// QuickShape: a freehand stroke held still at its end becomes a clean line, polyline, ellipse or
// polygon. Recognition is pure geometry on the samples' positions (no pressure, no pixels, no
// settings); the outline of the shape is replayed as a fresh stroke by the caller.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/geometry.h"
#include "engine/stroke.h"

namespace ivelorn {

struct QuickShape {
    // A straight segment; as recognised, from the stroke's first sample to its last.
    struct Line {
        Vec2 start;
        Vec2 end;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // An open chain through 2 to 5 corners, in drawing order.
    struct Polyline {
        std::vector<Vec2> points;
        friend bool operator==(const Polyline&, const Polyline&) = default;
    };
    // Centre, semi-axis along `rot`, semi-axis across it (a >= b as recognised; a circle has
    // a == b), rotation in radians from +x towards +y.
    struct Ellipse {
        Vec2 c;
        float a = 0.0f;
        float b = 0.0f;
        float rot = 0.0f;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };
    // A closed polygon through 3 to 6 corners in drawing order; the closing edge is implied.
    struct Polygon {
        std::vector<Vec2> points;
        friend bool operator==(const Polygon&, const Polygon&) = default;
    };

    std::variant<Line, Polyline, Ellipse, Polygon> shape;
    friend bool operator==(const QuickShape&, const QuickShape&) = default;
};

// The shape the samples' positions form, or none when no shape fits.
std::optional<QuickShape> recognise_shape(std::span<const StrokeSample> samples);

// Ramer-Douglas-Peucker: keeps the first and last point and every point needed so that no dropped
// point lies farther than `tolerance` from the simplified chain. Lists of 0 to 2 points come back
// unchanged; a tolerance below 0 counts as 0.
std::vector<Vec2> simplify_polyline(std::span<const Vec2> points, float tolerance);

// The exact rectangle covering four nearly right-angled corners, its first edge along p0 -> p1;
// none when any corner is too far from a right angle.
std::optional<std::array<Vec2, 4>> square_rectangle(const std::array<Vec2, 4>& corners);

// One line of text: "Line((x, y), (x, y))", "Polyline([(x, y), ...])", "Polygon([...])",
// "Ellipse { c: (x, y), a: A, b: B, rot: R }", each number the shortest f32 text.
std::string quick_shape_debug(const QuickShape& shape);

}  // namespace ivelorn
