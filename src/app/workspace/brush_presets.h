// The brush preset edits of the brushes panel: the table of its sliders, and resetting,
// duplicating and deleting presets in the settings. Preset edits take no undo step; they apply to
// the next stroke and are stored with the settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.h"
#include "engine/brush.h"
#include "files/settings.h"

namespace ivelorn {

struct BrushSlider {
    std::string_view label;
    float Brush::*field;
    float min, max;
};

inline constexpr std::array<BrushSlider, 11> BRUSH_SLIDERS{{
    {"Streamline", &Brush::streamline, 0.0f, 1.0f},
    {"Hardness", &Brush::hardness, 0.0f, 1.0f},
    {"Spacing", &Brush::spacing, 0.02f, 1.0f},
    {"Grain", &Brush::grain, 0.0f, 1.0f},
    {"Pressure → size", &Brush::size_pressure, 0.0f, 1.0f},
    {"Pressure → opacity", &Brush::flow_pressure, 0.0f, 1.0f},
    {"Flow", &Brush::flow, 0.01f, 1.0f},
    {"Roundness", &Brush::roundness, 0.05f, 1.0f},
    {"Angle", &Brush::angle, -90.0f, 90.0f},
    {"Scatter", &Brush::scatter, 0.0f, 6.0f},
    {"Size jitter", &Brush::jitter, 0.0f, 1.0f},
}};

// The value beside a slider, whole numbers with ties to even: degrees for a range that reaches
// below 0 and above 1 (the angle), else percent.
std::string slider_value_text(const BrushSlider& slider, float value);

// Whether the name is one of the built-in presets' (exact text).
bool is_builtin_preset(std::string_view name);

// The index the panel picks and edits: the eraser's preset while the eraser is active.
uint64_t& target_preset(App& app);

// The built-in preset of the same name, every field.
void reset_preset(Settings& s, size_t index);

// Inserts a copy named "<label> 2" right after the preset and makes it the target.
void duplicate_preset(Settings& s, size_t index, uint64_t& target);

// Removes the preset (never the last one left). Indices past it move down one, held to the list,
// so an index at the removed preset moves to its successor, or to the new last one.
void delete_preset(Settings& s, size_t index);

}  // namespace ivelorn
