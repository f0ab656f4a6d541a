// Flip-book commands: turning the drawing into an animation and back, playback and frames.
//
// Every layer of a flip-book is one frame, bottom first; with `background` set (and two layers or
// more) the bottom layer is not a frame but lies under every frame. Playback never changes the
// drawing: the frame shown is worked out each frame from the UI time since Play (shown_frame,
// canvas_input.h), so it only moves while frames keep coming (the flip-book bar asks for them).
#pragma once

#include <cstdint>

namespace ivelorn {

struct App;
struct Document;

// The layers that are frames: first .. count - 1.
struct FrameRange {
    uint64_t first = 0;
    uint64_t count = 0;
    uint64_t frames() const { return count > first ? count - first : 0; }
};
FrameRange frame_range(const Document& doc);

// The frame before (or after) the current one, wrapping round at the ends; the current one is the
// active layer, raised to the first frame.
uint64_t neighbour_frame(const Document& doc, bool forward);

// The settings a drawing gets when it becomes a flip-book.
inline constexpr uint32_t DEFAULT_FPS = 12;
inline constexpr uint32_t DEFAULT_ONION = 1;
inline constexpr float DEFAULT_ONION_OPACITY = 0.3f;

// Turns the open drawing into a flip-book, or a flip-book back into a drawing, as one undo step;
// the layers stay as they are. Playback stops.
void toggle_flipbook(App& app);
// Starts playback from the current frame at UI time `now`, or stops it.
void toggle_playback(App& app, double now);
// Stops playback and makes frame `layer` (clamped to the frames) the active layer. Choosing a
// frame is no change of the drawing: no undo step, `modified` and `revision` stay.
void go_to_frame(App& app, uint64_t layer);

// The flip-book bar's settings written into the drawing's Anim: fps and onion rounded to whole
// numbers (halves away from zero), the onion opacity kept. A setting, not an edit of the
// pictures: the drawing counts as changed but no undo step is made. Nothing without a flip-book.
void set_flipbook_settings(App& app, float fps, float onion, bool background);

// The three commands above do nothing without a drawing, during a live stroke, or while a free
// transform or an adjustment preview is pending; playback and frames also need a flip-book.

// The delay before the next frame of a playing flip-book: one frame period, but never so short
// that a huge fps from a file makes the frame loop spin.
double playback_repaint_delay(uint32_t fps);

}  // namespace ivelorn
