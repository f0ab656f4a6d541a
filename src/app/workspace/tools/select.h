// The select tool: a drag of a rectangle, an ellipse or a lasso (or a magic-wand click) that
// becomes the selection at the release, combined with the one before by the modifiers.
//
// The combine mode of a press: Shift adds, else Alt subtracts, else the options bar's choice.
//   wand: the press itself changes the selection (one undo step); a click off the canvas does
//     nothing at all;
//   rectangle, ellipse, lasso: the press starts `points`; the drag grows the lasso by points at
//     least 1.5 screen points apart, or holds [start, pointer] for the two boxes; the release
//     rasterises the shape's polygon and merges it. A release that covers less than one square
//     pixel is a click: in New mode it drops the selection (an undo step), otherwise nothing.
// A selection is not part of a saved document: its changes count a revision but do not mark the
// drawing modified.
#pragma once

#include <span>
#include <vector>

#include "app/workspace/tools/tool_behaviour.h"
#include "engine/selection.h"

namespace ivelorn {

struct OpenDrawing;

// The combine mode of a press with these modifiers.
SelectCombine press_combine(platform::Modifiers mods, SelectCombine chosen);

// The polygon of `shape` over the drag's points (at least one): the box through the first and the
// last point, the ellipse inside that box, or the lasso as it is. `square` turns the box into a
// square (the ellipse into a circle) in the drag's direction.
std::vector<Vec2> selection_shape_points(SelectShape shape, std::span<const Vec2> points,
                                         bool square);

// The press, the drag step and the release of a selection, as the canvas and the QA runner give
// them (nothing without an open drawing).
void selection_press(App& app, Vec2 at, platform::Modifiers mods);
void selection_drag_to(App& app, Vec2 at, float zoom);
void selection_release(App& app, platform::Modifiers mods);

// The dragged shape's outline as the canvas shows it: the drag's points, the lasso closed through
// the pointer when it is known, in canvas pixels; none for a single point.
std::vector<Vec2> drag_preview_polygon(std::span<const Vec2> points, SelectShape shape, bool square,
                                       const Vec2* pointer);

// Draws the dragged polygon (canvas pixels) over the canvas: twice, dark and wide, then in the
// accent colour.
void draw_drag_preview(const App& app, ImDrawList* list, const ViewRect& rect,
                       std::span<const Vec2> polygon);

void select_press(App& app, const ToolPress& press);
void select_drag(App& app, const ToolDrag& drag);
void select_release(App& app, platform::Modifiers mods);
void select_cancel(App& app);
void select_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
