// A 2D path in absolute coordinates for the anti-aliased rasteriser: the icons' SVG path data
// (parse_icon_path) and the application icon's shapes are both built as one, then traced with
// cairo (trace_path).
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace ivelorn {

enum class PathVerb : uint8_t {
    Move,   // starts a sub-path at p[0]
    Line,   // to p[0]
    Cubic,  // control points p[0], p[1], end p[2]
    Close,  // back to the sub-path's start
};

struct PathSegment {
    PathVerb verb = PathVerb::Move;
    std::array<Vec2, 3> p{};
    friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

struct VectorPath {
    std::vector<PathSegment> segments;

    void move_to(Vec2 p);  // a move right after a move replaces it
    void line_to(Vec2 p) { segments.push_back({PathVerb::Line, {p}}); }
    void cubic_to(Vec2 c1, Vec2 c2, Vec2 end) {
        segments.push_back({PathVerb::Cubic, {c1, c2, end}});
    }
    void close();  // a close right after a close adds nothing
};

// Reads SVG path data (move, line, horizontal, vertical, cubic, smooth cubic, quadratic, smooth
// quadratic, arc and close, absolute and relative): quadratics become cubics and arcs become
// cubics of at most a quarter turn each. A syntax error ends the path at the segments read so
// far; a path with nothing drawable (only moves) gives none.
std::optional<VectorPath> parse_icon_path(std::string_view data);

// Adds the path to cairo's current path (in the current user space).
void trace_path(cairo_t* cr, const VectorPath& path);

}  // namespace ivelorn
