// Brushes: the record that describes how a stroke lays down paint, and the built-in presets.
#pragma once

#include <string>
#include <vector>

namespace ivelorn {

// The range of a tool's size, as the size keys, the size slider and QA keep it; sizes read from a
// settings file are held to it where they are used.
inline constexpr float MIN_TOOL_SIZE = 1.0f;
inline constexpr float MAX_TOOL_SIZE = 1000.0f;

// A default-constructed Brush is the built-in "Round" brush; it also supplies every value a stored
// brush record leaves out. Fields are in their stored order.
struct Brush {
    std::string name = "Round";
    float size = 12.0f;          // dab diameter in canvas pixels at full pressure
    float opacity = 1.0f;        // opacity of the whole stroke when applied to the layer
    float flow = 1.0f;           // strength of each single dab
    float hardness = 0.8f;       // fraction of the radius at full strength
    float spacing = 0.1f;        // distance between dabs, as a fraction of the dab diameter
    float size_pressure = 0.7f;  // diameter factor 1 - size_pressure * (1 - pressure)
    float flow_pressure = 0.0f;  // flow factor 1 - flow_pressure * (1 - pressure)
    float streamline = 0.3f;     // pointer smoothing, 0 none .. 1 strongest
    float grain = 0.0f;          // paper-grain texture strength
    bool buildup = false;        // overlapping dabs accumulate instead of keeping the maximum
    float taper = 0.0f;          // fade-in length at the stroke start, in multiples of size
    float roundness = 1.0f;      // short axis / long axis of the footprint
    float angle = 0.0f;          // direction of the long axis in degrees (y grows downwards)
    float scatter = 0.0f;        // random displacement per axis, up to +-scatter/2 diameters
    float jitter = 0.0f;         // random shrinking of the diameter, up to jitter * 100 %
    friend bool operator==(const Brush&, const Brush&) = default;
};

// The fourteen built-in presets in their fixed order (settings refer to brushes by index:
// 1 is "Ink", 4 is "Soft airbrush").
std::vector<Brush> default_brushes();

}  // namespace ivelorn
