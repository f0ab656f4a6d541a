// The transform tool. Choosing it lifts the active layer's pixels (or only the selected ones) into
// a pending free transform; its box is then dragged by its handles instead of the canvas taking
// presses; leaving the tool, or the transform bar, commits or cancels it.
//
// The road of a transform:
//   1. set_tool lifts (lift_transform): the layer is hidden, or split into the selected part and
//      the rest; the drawing counts as modified, but no undo step is taken yet;
//   2. the handles change the pose (transform_handles.cpp), the bar flips or resets it;
//   3. end_transform gives the layer back as it was, and when committing a changed pose writes
//      the resampled pixels over it as one undo step.
#pragma once

#include <array>
#include <optional>

#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/tools/transform_state.h"
#include "engine/bounds.h"
#include "engine/transform.h"

namespace ivelorn {

struct OpenDrawing;

inline constexpr const char* NOTHING_TO_TRANSFORM_MESSAGE = "Nothing to transform on this layer.";
// The preview's longer side at most.
inline constexpr uint32_t TRANSFORM_PREVIEW_SIDE = 2048;
// Screen points from a handle within which a press takes it.
inline constexpr float HANDLE_REACH = 14.0f;
// Screen points from the top edge to the rotate handle.
inline constexpr float ROTATE_HANDLE_OFFSET = 34.0f;

// Entering the tool (set_tool has made it the active tool and kept the one before): lifts the
// pixels; false when it refuses (no drawing or active layer; a locked or empty layer, with a
// toast), and set_tool then goes back to the tool before. True when a transform is pending.
bool lift_transform(App& app);

// Commits (writes the transformed pixels as one undo step, when the pose changed) or cancels the
// pending transform; the tool before comes back. Nothing when none is pending.
void end_transform(App& app, bool commit);

// Whether the pose moves anything; a value that is not a number counts as moving.
bool pose_changed(const TransformPose& pose);

// The pose as the engine's resampler takes it.
TransformParams transform_params(const TransformPose& pose);

// The preview of a premultiplied w x h picture: itself when its longer side fits, else resampled
// (Triangle) to w f x h f with f = limit / longer side, each side truncated and at least 1.
RgbaImage transform_preview(RgbaImage picture, uint32_t limit);
// The preview of the tiles within `bounds`, sized as transform_preview sizes it. A picture more
// than twice the limit is first averaged down by a power of two straight from the tiles, so that
// no full-size copy of a large layer is made.
RgbaImage lifted_preview(const TileMap<Tile>& tiles, Rect bounds, uint32_t limit);

// The pose applied to a canvas point of the lifted picture.
Vec2 transform_point(const TransformPose& pose, Vec2 p);

// The box on the screen: corners 0..3, edge midpoints 0..3 (top, right, bottom, left) and the
// rotate handle, 34 points beyond the top edge away from the centre.
using TransformHandles = std::array<Vec2, 9>;
TransformHandles transform_handles(const View& view, const TransformState& t, const ViewRect& rect);

// The handle a drag starting at screen point p takes: the first within 14 points of the rotate
// handle, the corners, the edge midpoints; else Move.
TransformHandle pick_transform_handle(const TransformHandles& handles, Vec2 p);

// One frame of a handle drag: the pose from start_params, the drag's start and p (screen points).
// Shift snaps a rotation to multiples of π/12.
void drag_transform_handle(TransformState& t, const View& view, const ViewRect& rect, Vec2 p,
                           bool shift);

// What the canvas reads from the toolkit in a frame of a pending transform.
struct TransformFrame {
    bool drag_started = false;
    bool drag_stopped = false;
    std::optional<Vec2> pointer;  // while known
    bool hovered = false;
    bool shift = false;
};
// The canvas's frame while a transform is pending: takes, drags and lets go of a handle; returns
// the cursor to show.
CanvasCursor transform_canvas_frame(OpenDrawing& d, const ViewRect& rect, const TransformFrame& f);

// The transform's frame on the canvas: the lifted picture, the box and its handles.
void draw_transform(App& app, ImDrawList* list, const ViewRect& rect);

// The transform bar's actions on the pending transform (flips and reset are no undo steps).
enum class TransformBarAction : uint8_t { FlipHorizontal, FlipVertical, Reset, Cancel, Apply };
void transform_bar_action(App& app, TransformBarAction action);

// Presses, drags and releases: the handles take them while a transform is pending, so the tool
// itself has none.
void transform_press(App& app, const ToolPress& press);
void transform_drag(App& app, const ToolDrag& drag);
void transform_release(App& app, platform::Modifiers mods);
void transform_cancel(App& app);
void transform_overlay(const App& app, ImDrawList* list, const ViewRect& rect);

}  // namespace ivelorn
