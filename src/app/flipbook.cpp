/*
 * Holds the flip-book commands and the frame arithmetic they share. frame_range decides which
 * layers are frames, and stepping, playback and go_to_frame build on it. Playback is a flag with a
 * start time and a start frame; switching it or choosing a frame leaves the pictures alone but
 * invalidates the whole canvas, whereas toggling the flip-book itself is an edit.
 */
#include "app/flipbook.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/pending_work.h"
#include "app/workspace/tile_cache.h"
#include "engine/numeric.h"

namespace ivelorn {
namespace {

// The shown frame still follows the clock; only the loop is held back to the display's pace.
constexpr double MIN_REPAINT_SECONDS = 1.0 / 60.0;

// The open drawing when a flip-book command may run on it, else null.
OpenDrawing* commanded_drawing(App& app) {
    return command_allowed(app) ? &*app.drawing : nullptr;
}

}  // namespace

FrameRange frame_range(const Document& doc) {
    const uint64_t count = doc.layers.size();
    // With one layer the flag is ignored, else no frame would be left. Four layers with a
    // background give first 1 and count 4: frames 1, 2 and 3.
    const bool background = doc.anim && doc.anim->background && count >= 2;
    return {background ? 1u : 0u, count};
}

uint64_t neighbour_frame(const Document& doc, bool forward) {
    const FrameRange r = frame_range(doc);
    // With frames 1 to 3, forward from 3 gives 1 and back from 1 gives 3. An active background
    // layer 0 counts as 1, so forward gives 2.
    const uint64_t w = std::max<uint64_t>(doc.active, r.first);
    if (forward) return w + 1 < r.count ? w + 1 : r.first;
    return w > r.first ? w - 1 : (r.count > 0 ? r.count - 1 : 0);
}

void toggle_flipbook(App& app) {
    OpenDrawing* d = commanded_drawing(app);
    if (!d || !begin_edit(app)) return;
    d->playing = false;
    Document& doc = d->document;
    if (doc.anim) {
        doc.anim.reset();
    } else {
        doc.anim = Anim{DEFAULT_FPS, DEFAULT_ONION, DEFAULT_ONION_OPACITY, doc.layers.size() >= 2};
    }
    commit_edit_whole(*d);
}

void toggle_playback(App& app, double now) {
    OpenDrawing* d = commanded_drawing(app);
    if (!d || !d->document.anim) return;
    if (d->playing) {
        d->playing = false;
    } else {
        d->playing = true;
        d->play_start_time = now;
        d->play_start_frame = std::max(d->document.active, frame_range(d->document).first);
    }
    invalidate_canvas(*d->tile_cache, int32_t(d->document.width), int32_t(d->document.height));
}

void go_to_frame(App& app, uint64_t layer) {
    OpenDrawing* d = commanded_drawing(app);
    if (!d || !d->document.anim) return;
    const FrameRange r = frame_range(d->document);
    // std::clamp needs a low bound no higher than its high one, and count - 1 would wrap at 0.
    if (r.first >= r.count) return;
    d->playing = false;
    d->document.active = std::clamp(layer, r.first, r.count - 1);
    invalidate_canvas(*d->tile_cache, int32_t(d->document.width), int32_t(d->document.height));
}

void set_flipbook_settings(App& app, float fps, float onion, bool background) {
    if (!app.drawing || !app.drawing->document.anim) return;
    OpenDrawing& d = *app.drawing;
    Anim& anim = *d.document.anim;
    anim.fps = sat_cast<uint32_t>(std::round(fps));
    anim.onion = sat_cast<uint32_t>(std::round(onion));
    anim.background = background;
    count_change_whole(d);
}

double playback_repaint_delay(uint32_t fps) {
    // 12 fps gives 1/12 s and 240 is held at 1/60 s; 0 counts as 1, which avoids dividing by zero.
    return std::max(1.0 / double(std::max<uint32_t>(fps, 1)), MIN_REPAINT_SECONDS);
}

}  // namespace ivelorn
