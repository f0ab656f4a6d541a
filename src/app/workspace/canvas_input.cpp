/*
 * Collects one frame of toolkit state and raw events into a CanvasFrame, turns them into tool
 * presses, drags and releases or into View changes, then uploads tiles and draws. CanvasInput
 * carries the state between events and frames: its owner names the one touch or mouse holding the
 * press, and with an owner set two fingers no longer move the view. canvas_view runs read_wheel
 * first, then canvas_handle_frame, where events come before the tool's frame work and that before
 * the view gestures. The frame choice, tile upload and drawing come last, so they show the result
 * of this frame's input.
 */
#include "app/workspace/canvas_input.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <variant>

#include "app/app.h"
#include "app/workspace/canvas_draw.h"
#include "app/workspace/popup_sheet.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/eyedropper.h"
#include "app/workspace/tools/tool_behaviour.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"
#include "engine/numeric.h"
#include "os/logging.h"
#include "ui/floating_layers.h"
#include "ui/gl_textures.h"

namespace ivelorn {
namespace {

// A one-finger press younger than this is taken back when a second finger lands, since it was
// probably the start of a two-finger gesture. With a press at 10.0 s, a second finger at 10.2 s
// cancels it and one at 10.5 s does not.
constexpr double YOUNG_PRESS_SECONDS = 0.35;
// That is 15 degrees, so 24 steps make a full turn.
constexpr float ALT_WHEEL_TURN = 0.2617994f;  // π/12
// Points the picture moves for one wheel notch.
constexpr float WHEEL_NOTCH_POINTS = 40.0f;
// Zoom factor of one Ctrl+wheel notch.
constexpr float WHEEL_NOTCH_ZOOM = 1.1f;

// A press at p may start something: it lies on the canvas, nothing else is on top there, and no
// popup is open (the press that closes one does nothing else).
bool press_starts(const CanvasFrame& f, Vec2 p) {
    // An empty canvas_on_top function counts as nothing lying over the canvas.
    return f.rect.contains(p) && (!f.canvas_on_top || f.canvas_on_top(p)) && !f.popup_open;
}

// The pressure of a pointer event: a mouse always presses fully; a pen's tip pressure follows the
// same curve as a touch force.
float pointer_pressure(platform::PointerKind kind, std::optional<float> pressure, float curve) {
    if (kind == platform::PointerKind::Mouse) return 1.0f;
    return touch_pressure(pressure, curve);
}

// Nothing on the canvas starts while a free transform or an adjustment is being previewed.
bool input_paused(const OpenDrawing& d) {
    return d.transform || d.adjustment;
}

// Every start and end is recorded before or regardless of the pause, and only then may the touch
// act on the tool. The caller reads `paused` once for the whole frame.
void handle_touch(App& app, const platform::Touch& t, const CanvasFrame& f, bool paused) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    const Vec2 pos{t.x, t.y};
    const bool owns = in.owner == PressOwner::touch(t.id);
    switch (t.phase) {
        case platform::TouchPhase::Start: {
            in.touches.insert(t.id);
            in.touch_points[t.id] = pos;
            if (paused) return;
            const size_t n = in.touches.size();
            // From the second touch on, a touch without force never presses; it only joins the
            // gesture that view_gestures measures. One that reports force goes on and may still
            // press, if no press is owned.
            if (n >= 2 && !t.force) {
                if (in.owner.kind == PressOwner::Kind::Touch &&
                    f.time - in.press_time < YOUNG_PRESS_SECONDS) {
                    cancel_gesture(app);
                }
                return;
            }
            // With finger painting off, a lone touch without force draws nothing, but it is
            // already in touches and touch_points, so a second finger can still start a gesture
            // with it.
            if (n == 1 && !t.force && !app.settings.finger_paints) return;
            if (press_starts(f, pos) && in.owner.is_none()) {
                canvas_press(app, true, t.id, pos,
                             touch_pressure(t.force, app.settings.pressure_curve), f.rect, f.time,
                             f.mods);
            }
            return;
        }
        case platform::TouchPhase::Move:
            // The point is stored for touches that do not own the press too, because
            // measure_gesture reads them all.
            in.touch_points[t.id] = pos;
            if (!paused && owns) {
                canvas_drag(app, pos, touch_pressure(t.force, app.settings.pressure_curve), f.rect,
                            f.time);
            }
            return;
        case platform::TouchPhase::End:
        case platform::TouchPhase::Cancel:
            // Counted even while input is paused, so that no id stays down for ever.
            in.touches.erase(t.id);
            in.touch_points.erase(t.id);
            // Not held back by the pause: a press that is owned must get its release, or the owner
            // would block every later press.
            if (owns) canvas_release(app, f.mods);
            return;
    }
}

// Called only in frames without touch events, with no touch down and no pause. A move serves one
// purpose, tried in this order: a running pan, an eyedropper drag, then the mouse's own press.
void handle_pointer(App& app, const platform::RawEvent& e, const CanvasFrame& f) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    const float curve = app.settings.pressure_curve;
    if (const auto* m = std::get_if<platform::PointerMoved>(&e)) {
        const Vec2 pos{m->x, m->y};
        in.last_pointer = pos;
        if (in.pan_anchor) {
            View& view = resolve_view(d, f.rect);
            pan_view_by(view, f.rect, {pos.x - in.pan_anchor->x, pos.y - in.pan_anchor->y});
            // The anchor follows the pointer, so each move pans only by the step since the last
            // one: from (100, 100) to (110, 105) it pans by (10, 5).
            in.pan_anchor = pos;
        } else if (in.eyedropper_drag) {
            eyedropper_sample(app, pos, f.rect);
        } else if (in.owner == PressOwner::mouse()) {
            canvas_drag(app, pos, pointer_pressure(m->kind, m->pressure, curve), f.rect, f.time);
        }
    } else if (const auto* b = std::get_if<platform::PointerButton>(&e)) {
        const Vec2 pos{b->x, b->y};
        if (b->pressed) {
            if (!press_starts(f, pos)) return;
            // A pan does not take the press ownership, so the tool never hears of it.
            if (b->button == 2 || (b->button == 0 && f.space_held)) {
                in.pan_anchor = pos;
            } else if (b->button == 0 && in.owner.is_none()) {
                canvas_press(app, false, 0, pos, pointer_pressure(b->kind, b->pressure, curve),
                             f.rect, f.time, f.mods);
            }
        } else {
            // Unlike a press, a release is not tested against the view rectangle, so a drag let go
            // outside the canvas still ends.
            in.pan_anchor.reset();
            in.eyedropper_drag = false;
            if (in.owner == PressOwner::mouse()) canvas_release(app, f.mods);
        }
    } else if (std::holds_alternative<platform::PointerLeft>(e)) {
        in.last_pointer.reset();
    }
}

// Two or more touches with no press owned move, zoom and turn the View together.
void apply_touch_gesture(View& view, const ViewRect& rect, const GestureDelta& g) {
    // The canvas point under the old centre is noted first. After the zoom and turn, the pan is
    // shifted by the difference to the point now under the moved centre, so the picture stays
    // under the fingers.
    const Vec2 a = screen_to_canvas(view, rect, g.centre);
    // In this argument order a NaN product ends as MIN_ZOOM; std::clamp would let it through.
    view.zoom = std::min(MAX_ZOOM, std::max(MIN_ZOOM, view.zoom * g.zoom));
    // fmod keeps the sign, so -0.1 has to be lifted to about 6.18. For a tiny negative angle that
    // sum can round to a full turn, which the negated test below sets to 0, along with NaN.
    float r = std::fmod(view.rotation + g.rotation, TWO_PI_F);
    if (r < 0.0f) r += TWO_PI_F;
    if (!(r < TWO_PI_F)) r = 0.0f;
    view.rotation = r;
    // Done before `b` is measured, so that the pan correction uses the zoom and rotation that are
    // kept.
    sanitize_view(view);
    const Vec2 b =
        screen_to_canvas(view, rect, {g.centre.x + g.translation.x, g.centre.y + g.translation.y});
    view.pan = {view.pan.x + (a.x - b.x), view.pan.y + (a.y - b.y)};
    sanitize_view(view);
}

void view_gestures(App& app, const CanvasFrame& f) {
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    View& view = resolve_view(d, f.rect);
    // Measured in every frame, even while a press is owned, so that the stored summary stays
    // current and the view does not jump once the press ends.
    const auto gesture = measure_gesture(in);
    if (gesture && gesture->touches >= 2) {
        if (in.owner.is_none()) apply_touch_gesture(view, f.rect, *gesture);
        return;
    }
    if (!f.hovered) return;
    const Vec2 p = in.last_pointer ? *in.last_pointer : f.rect.centre();
    // A zoom wins over a scroll in the same frame; the scroll is then dropped.
    if (f.zoom_factor != 1.0f) {
        zoom_view_about(view, f.rect, p, f.zoom_factor);
    } else if (f.scroll.x != 0.0f || f.scroll.y != 0.0f) {
        if (f.scroll_turns) {
            // The turn is one fixed step per frame, whatever the distance: two notches in one
            // frame give 80 points and still turn by π/12. A purely sideways scroll gives angle 0.
            const float angle =
                std::fabs(f.scroll.y) > 0.5f ? std::copysign(ALT_WHEEL_TURN, f.scroll.y) : 0.0f;
            rotate_view_about(view, f.rect, p, angle);
        } else {
            pan_view_by(view, f.rect, f.scroll);
        }
    }
}

}  // namespace

float pressure_exponent(float pressure_curve) {
    // NaN is tested first because std::clamp would hand it back unchanged.
    return std::isnan(pressure_curve) ? 1.0f : std::clamp(pressure_curve, 0.25f, 4.0f);
}

float touch_pressure(std::optional<float> force, float pressure_curve) {
    if (!force) return 1.0f;
    // Screens report forces past 1 and NaN.
    const float f = std::isnan(*force) ? 0.0f : std::clamp(*force, 0.0f, 1.0f);
    // For example, force 0.5 gives 0.25 with curve 2, and about 0.84 with curve 0.1, which is
    // raised to 0.25.
    return std::pow(f, pressure_exponent(pressure_curve));
}

// Compares the touches with the summary stored by the previous call and then replaces it, so a
// second call in the same frame would report no movement. Fingers going from (0,0) and (100,0) to
// (0,0) and (200,0) move the centre from 50 to 100 and the mean distance to it from 50 to 100:
// translation (50, 0), zoom 2.
std::optional<GestureDelta> measure_gesture(CanvasInput& in) {
    if (in.touch_points.size() < 2) {
        in.touch_gesture.reset();
        return std::nullopt;
    }
    TouchGesture now;
    for (const auto& [id, p] : in.touch_points) {
        now.ids.push_back(id);
        now.centre.x += p.x;
        now.centre.y += p.y;
    }
    const float n = float(in.touch_points.size());
    now.centre = {now.centre.x / n, now.centre.y / n};
    for (const auto& [id, p] : in.touch_points) {
        now.spread += std::hypot(p.x - now.centre.x, p.y - now.centre.y) / n;
    }
    // Only the first two touches give the angle; further fingers count for the centre and the
    // spread.
    const Vec2 p0 = in.touch_points.at(now.ids[0]);
    const Vec2 p1 = in.touch_points.at(now.ids[1]);
    now.angle = std::atan2(p1.y - p0.y, p1.x - p0.x);

    GestureDelta g;
    g.touches = in.touch_points.size();
    g.centre = now.centre;
    // When a finger has joined or left, the centre and spread jump without any movement. That
    // frame reports no change and only sets the new starting point.
    if (in.touch_gesture && in.touch_gesture->ids == now.ids) {
        const TouchGesture& before = *in.touch_gesture;
        g.centre = before.centre;
        g.translation = {now.centre.x - before.centre.x, now.centre.y - before.centre.y};
        // Fingers almost on one spot would make the ratio huge or divide by zero, so the zoom
        // stays 1.
        if (before.spread > 0.5f && now.spread > 0.5f) g.zoom = now.spread / before.spread;
        float turn = now.angle - before.angle;
        constexpr float PI = TWO_PI_F / 2.0f;
        // atan2 jumps at ±π: from 3.1 to -3.1 the difference is -6.2, which becomes a turn of
        // about 0.08.
        if (turn > PI) turn -= TWO_PI_F;
        if (turn < -PI) turn += TWO_PI_F;
        g.rotation = turn;
    }
    in.touch_gesture = std::move(now);
    return g;
}

std::pair<uint64_t, bool> shown_frame(const OpenDrawing& d, double time) {
    const Document& doc = d.document;
    const uint64_t layers = doc.layers.size();
    const uint64_t active = doc.active;
    if (!doc.anim) return {active, false};
    // With a background, layer 0 is not a flip-book frame, so the frames begin at index 1.
    const uint64_t b = (doc.anim->background && layers >= 2) ? 1 : 0;
    // The second test keeps the modulo below from dividing by zero when there are no layers.
    if (!d.playing || layers <= b) return {std::max(active, b), true};
    const double fps = std::max<double>(1.0, doc.anim->fps);
    const uint64_t n =
        sat_cast<uint64_t>(std::floor(fps * std::max(0.0, time - d.play_start_time)));
    const uint64_t start = d.play_start_frame > b ? d.play_start_frame - b : 0;
    // With 5 layers, a background, start frame 3 and 12 fps, after 0.5 s: start is 2, n is 6, and
    // 1 + (2 + 6) % 4 shows layer 1.
    return {b + (start + n) % (layers - b), false};
}

void canvas_focus_lost(App& app, double) {
    if (!app.drawing) return;
    CanvasInput& in = *app.drawing->canvas_input;
    // An id left here would shut out the mouse, as pointer events are handled only while touches
    // is empty.
    in.touches.clear();
    in.touch_points.clear();
    in.touch_gesture.reset();
    in.pan_anchor.reset();
    in.eyedropper_drag = false;
    // No release will come for what was held: the tool finishes the press now, or takes it back.
    if (!in.owner.is_none()) tool_behaviour(workspace(app).tool).focus_lost(app);
}

void read_wheel(CanvasFrame& f) {
    for (const auto& e : f.events) {
        const auto* w = std::get_if<platform::Wheel>(&e);
        if (!w) continue;
        if (w->mods.ctrl) {
            // Notches multiply: two up give 1.21, and one up with one down come back to 1.
            f.zoom_factor *= std::pow(WHEEL_NOTCH_ZOOM, w->dy);
        } else {
            f.scroll.x += w->dx * WHEEL_NOTCH_POINTS;
            f.scroll.y += w->dy * WHEEL_NOTCH_POINTS;
            // One turn with Alt is enough to make the whole frame's scroll a rotation.
            f.scroll_turns = f.scroll_turns || w->mods.alt;
        }
    }
}

CanvasRepaint canvas_handle_frame(App& app, const CanvasFrame& f) {
    CanvasRepaint repaint;
    if (!app.drawing) return repaint;
    OpenDrawing& d = *app.drawing;
    CanvasInput& in = *d.canvas_input;
    const bool paused = input_paused(d);

    // Looked up before the main loop so that pointer events standing ahead of the touch in the
    // list are left out as well.
    bool any_touch = false;
    for (const auto& e : f.events) {
        if (std::holds_alternative<platform::Touch>(e)) any_touch = true;
    }
    for (const auto& e : f.events) {
        if (const auto* focus = std::get_if<platform::FocusChanged>(&e)) {
            if (!focus->focused) canvas_focus_lost(app, f.time);
        } else if (const auto* t = std::get_if<platform::Touch>(&e)) {
            handle_touch(app, *t, f, paused);
        } else if (!any_touch && !paused && in.touches.empty()) {
            handle_pointer(app, e, f);
        }
    }

    // The active tool's work of the frame.
    const ToolFrame tool_frame{f.time, f.time - in.retouch_time};
    in.retouch_time = f.time;
    tool_behaviour(workspace(app).tool).frame(app, tool_frame, repaint);
    if (d.playing && f.held) d.playing = false;
    resolve_view(d, f.rect);
    view_gestures(app, f);
    // Comes after the events and the tool's frame work, which can both extend the stroke, and
    // before canvas_view updates the textures from the cache. Clearing the list hands each batch
    // over once.
    if (Stroke* live = live_stroke(in.gesture)) {
        d.tile_cache->dirty.insert(live->touched.begin(), live->touched.end());
        live->touched.clear();
        repaint.now = true;
    }
    return repaint;
}

namespace {

// The canvas window, or a window of its own, takes the pointer at the point (or no window does).
bool canvas_window_on_top(const ImGuiWindow* canvas, Vec2 p) {
    const ImGuiWindow* w = window_at(ImVec2(p.x, p.y));
    // Child windows are recognised by their root; a floating window has another root and so blocks
    // the press.
    return !w || w == canvas || w->RootWindow == canvas;
}

// The canvas's cursor, handed to the window (the toolkit has no crosshair or grab cursors).
platform::PointerCursor pointer_cursor(CanvasCursor c) {
    switch (c) {
        case CanvasCursor::Default:
            break;
        case CanvasCursor::Hidden:
            return platform::PointerCursor::Hidden;
        case CanvasCursor::Crosshair:
            return platform::PointerCursor::Crosshair;
        case CanvasCursor::Move:
            return platform::PointerCursor::Move;
        case CanvasCursor::Grab:
            return platform::PointerCursor::Grab;
        case CanvasCursor::Grabbing:
            return platform::PointerCursor::Grabbing;
        case CanvasCursor::NotAllowed:
            return platform::PointerCursor::NotAllowed;
    }
    return platform::PointerCursor::Default;
}

}  // namespace

void canvas_view(App& app, platform::WindowShell& shell,
                 std::span<const platform::RawEvent> events) {
    if (!app.drawing) return;
    const auto started = std::chrono::steady_clock::now();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // InvisibleButton asserts on a zero size, so a collapsed region still gets one point.
    const ImVec2 size(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
    ImGui::InvisibleButton("##canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const ImGuiIO& io = ImGui::GetIO();
    // A left-button drag of the canvas widget starting or ending: the transform handles use it.
    const bool drag_started = ImGui::IsItemActivated() && GImGui->ActiveIdMouseButton == 0;
    const bool drag_stopped = ImGui::IsItemDeactivated();

    CanvasFrame f;
    f.time = shell.time();
    f.events = events;
    f.rect = {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
    f.mods = {io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
    f.space_held = ImGui::IsKeyDown(' ');
    f.hovered = ImGui::IsItemHovered();
    f.held = ImGui::IsItemActive();
    read_wheel(f);
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    f.canvas_on_top = [window](Vec2 p) { return canvas_window_on_top(window, p); };
    // The sheet closes on the press after the canvas, the toolkit's popups in the next frame.
    f.popup_open =
        popup_sheet_shown(app) ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);

    const CanvasRepaint repaint = canvas_handle_frame(app, f);
    // Handling the input had the whole App at hand, so the drawing is looked up afresh instead of
    // being assumed still open.
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    std::optional<CanvasCursor> transform_cursor;
    // A free transform pauses the normal presses, so its handles are driven from here by the
    // widget's own drag state. A press that closes a popup does not start a handle drag.
    if (d.transform && d.view) {
        TransformFrame tf{drag_started && !f.popup_open, drag_stopped, std::nullopt, f.hovered,
                          f.mods.shift};
        if (ImGui::IsMousePosValid()) tf.pointer = Vec2{io.MousePos.x, io.MousePos.y};
        transform_cursor = transform_canvas_frame(d, f.rect, tf);
    }
    const auto [frame, onion] = shown_frame(d, f.time);
    collect_released_textures();
    const Stroke* live = live_stroke(d.canvas_input->gesture);
    // The zoom read here counts on canvas_handle_frame having resolved a pending fit.
    const size_t uploaded = update_tile_textures(*d.tile_cache, gl_texture_service(), d.document,
                                                 live, d.view->zoom, frame, onion);

    const CanvasInput& in = *d.canvas_input;
    CanvasPointer pointer;
    pointer.over_canvas =
        in.last_pointer && f.rect.contains(*in.last_pointer) && f.canvas_on_top(*in.last_pointer);
    pointer.space_held = f.space_held;
    pointer.alt_held = f.mods.alt;
    const CanvasCursor cursor = canvas_draw(app, ImGui::GetWindowDrawList(), f.rect, pointer);
    // During a transform its own cursor, if it gives one, goes before the tool's.
    shell.set_cursor(pointer_cursor(transform_cursor.value_or(cursor)));

    if (repaint.now) shell.repaint();
    if (repaint.after) shell.repaint_after(*repaint.after);
    auto& log = os::log_target("ivelorn::gui");
    if (log.should_log(spdlog::level::debug)) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        log.debug("canvas frame: {} tiles uploaded, {:.2f} ms", uploaded, ms);
    }
}

}  // namespace ivelorn
