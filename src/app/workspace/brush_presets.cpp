/*
 * Edits the preset list in the settings and keeps the indices that the brush and the eraser hold
 * into it usable. Presets are matched to the built-in ones by name alone, and an index outside the
 * list makes an edit do nothing.
 */
#include "app/workspace/brush_presets.h"

#include <algorithm>
#include <cmath>

#include "app/workspace/tools/active_tool.h"
#include "ui/i18n.h"

namespace ivelorn {

std::string slider_value_text(const BrushSlider& slider, float value) {
    // Scatter, 0 to 6, fails the first test and stays in percent: 1.5 shows as "150%".
    const bool degrees = slider.min < 0.0f && slider.max > 1.0f;
    // lrint rounds halves to even in the default rounding mode, and never gives "-0".
    const long shown = std::lrint(degrees ? value : value * 100.0f);
    return std::to_string(shown) + (degrees ? "°" : "%");
}

bool is_builtin_preset(std::string_view name) {
    const std::vector<Brush> builtins = default_brushes();
    return std::any_of(builtins.begin(), builtins.end(),
                       [&](const Brush& b) { return b.name == name; });
}

uint64_t& target_preset(App& app) {
    return active_tool_facts(app).erases ? app.settings.eraser : app.settings.brush;
}

void reset_preset(Settings& s, size_t index) {
    if (index >= s.brushes.size()) return;
    for (const Brush& b : default_brushes()) {
        if (b.name == s.brushes[index].name) s.brushes[index] = b;
    }
}

void duplicate_preset(Settings& s, size_t index, uint64_t& target) {
    if (index >= s.brushes.size()) return;
    Brush copy = s.brushes[index];
    copy.name = std::string(brush_preset_label(copy.name)) + " 2";
    s.brushes.insert(s.brushes.begin() + std::ptrdiff_t(index) + 1, std::move(copy));
    target = index + 1;
}

void delete_preset(Settings& s, size_t index) {
    if (s.brushes.size() < 2 || index >= s.brushes.size()) return;
    s.brushes.erase(s.brushes.begin() + std::ptrdiff_t(index));
    const uint64_t last = s.brushes.size() - 1;
    const uint64_t d = std::min<uint64_t>(index, last);
    for (uint64_t* i : {&s.brush, &s.eraser}) {
        // With five presets and index 2 deleted, 4 becomes 3, 3 becomes 2, and 2 stays, now naming
        // the successor. With index 4 deleted, d is 3 and 4 becomes 3.
        if (*i > d) *i = std::min(last, *i - 1);
    }
}

}  // namespace ivelorn
