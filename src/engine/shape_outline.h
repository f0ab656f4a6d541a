// A recognised QuickShape turned back into points along its outline, which the caller replays as
// a fresh stroke: straight runs are cut into equal steps of at most 2 px, an ellipse into 48 to
// 4000 segments. The outline of a closed shape goes once round and one step further, so that the
// replayed stroke's start is painted over again and shows no seam.
#pragma once

#include <span>
#include <vector>

#include "engine/geometry.h"
#include "engine/quick_shape.h"

namespace ivelorn {

// The outline points in drawing order.
std::vector<Vec2> shape_outline_points(const QuickShape& shape);

// The first point, then every run p -> q cut into ceil(|q - p| / 2) equal steps (at least one, so
// a zero-length run still adds a copy of q). Empty for an empty list.
std::vector<Vec2> densify_outline(std::span<const Vec2> points);

}  // namespace ivelorn
