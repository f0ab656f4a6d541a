// QuickShape: a brush or eraser stroke held still turns into a clean shape, and a Shift press
// draws a straight line from the end of the last stroke.
//
//   1. arming: the press starts the hold timer at its screen point; a move farther than 4 points
//      from that anchor starts it again from the new point (hold_reanchors);
//   2. once a frame (quickshape_hold_check), with the timer 0.55 s old: the timer stops (another
//      try needs another move), the stroke's samples are recognised and, when they form a
//      shape, the live stroke is replaced by it drawn at the samples' median pressure;
//   3. a recognised line's end follows the pointer until the release; other shapes stay put;
//   4. the release commits the replacement like any stroke.
#pragma once

#include <span>

#include "app/workspace/tools/tool_gesture.h"
#include "engine/quick_shape.h"

namespace ivelorn {

struct App;
struct OpenDrawing;

inline constexpr double HOLD_SECONDS = 0.55;
// Screen points the pointer may wander without starting the hold again.
inline constexpr float HOLD_REANCHOR_POINTS = 4.0f;
// While a recognition can still happen, frames come at least this often without input.
inline constexpr double HOLD_FRAME_SECONDS = 0.08;

// Whether a move of the stroke to `screen` starts the hold timer again.
bool hold_reanchors(const std::optional<HoldTimer>& timer, Vec2 screen);

// The pressure a recognised shape is drawn at: the sorted pressures' element at n / 2 (the upper
// middle one for an even count). 1 for no samples.
float median_pressure(std::span<const StrokeSample> samples);

// Replaces the gesture's live stroke by the shape's outline drawn at `pressure` (the same brush,
// colour, flags, selection and symmetry); the old stroke's tiles are redrawn without it.
void stroke_quick_shape(OpenDrawing& drawing, BrushGesture& gesture, const QuickShape& shape,
                        float pressure);

// The hold check of one frame at UI time `now`; true when a frame should come within
// HOLD_FRAME_SECONDS (a recognition can still happen).
bool quickshape_hold_check(App& app, double now);

}  // namespace ivelorn
