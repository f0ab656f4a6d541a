// The eyedropper: the picker tool, and any tool but select while Alt is held. A press samples the
// colour under the pointer; the mouse keeps sampling while it is dragged, until any button is
// released. It never takes the press and makes no undo step. While it is active over the canvas a
// loupe beside the pointer shows the colour it would take.
#pragma once

#include <cstdint>

#include "app/workspace/tools/tool_behaviour.h"
#include "engine/document.h"

namespace ivelorn {

// The opaque colour at canvas point (x, y), packed R | G << 8 | B << 16 | 255 << 24: of the
// active layer alone, or of the picture as the canvas shows it (paper and visible layers of the
// active frame). 0 off the canvas or over a fully transparent pixel.
uint32_t pick_colour(const Document& doc, float x, float y, bool layer_only);

// Takes the colour at a screen point into the settings; nothing while the view awaits its fit or
// where nothing is found.
void eyedropper_sample(App& app, Vec2 screen, const ViewRect& rect);

// The loupe at the pointer: a disc of the colour under it (clear when none) in a white ring.
void draw_loupe(const App& app, ImDrawList* list, const ViewRect& rect, Vec2 pointer);

void eyedropper_press(App& app, const ToolPress& press);
void eyedropper_drag(App& app, const ToolDrag& drag);
void eyedropper_release(App& app, platform::Modifiers mods);
void eyedropper_cancel(App& app);
void eyedropper_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
