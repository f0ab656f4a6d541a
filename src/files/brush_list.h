// The stored form of a brush list, as the settings file keeps it under "brushes".
#pragma once

#include <vector>

#include "engine/brush.h"
#include "engine/result.h"
#include "files/json.h"

namespace ivelorn {

// Reads a JSON array of brushes, the reader standing at it. Each brush is an object of named
// fields (unknown keys skipped, a repeated key refused) or an array of at most sixteen values in
// field order; fields left out take the "Round" brush's values. Values are kept as read.
Result<std::vector<Brush>> read_brush_list(JsonReader& r);

// Writes one brush as an object with all sixteen keys in field order.
void write_brush(JsonWriter& w, const Brush& b);

}  // namespace ivelorn
