/*
 * Splits a queue of raw window events into frames and describes events as text. feed_frame applies
 * events in order to the FedInput state until apply_event refuses one; that event and those after
 * it wait, and the returned count tells how many were taken. FrameChanges remembers what the
 * current frame has already changed, so a press and a release of the same button or key land in
 * different frames and both can be seen. Pointer, buttons, keys and modifiers carry over between
 * frames, while wheel and text start empty each time.
 */
#include "platform/raw_input.h"

#include <fmt/format.h>

namespace ivelorn::platform {
namespace {

// Inherits the call operator of each lambda, so std::visit picks the handler by the event's type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// What has changed so far in the frame being fed.
struct FrameChanges {
    std::array<bool, 5> button{};
    std::bitset<KEY_CODE_COUNT> key;
    bool any_button = false;
    bool any = false;
};

// An unknown pointer position counts as a move; coordinates are compared exactly.
bool moves_pointer(const FedInput& s, float x, float y) {
    return !s.pointer || (*s.pointer)[0] != x || (*s.pointer)[1] != y;
}

bool holds_anything(const FedInput& s) {
    for (bool b : s.buttons) {
        if (b) return true;
    }
    return s.keys.any() || s.mods != Modifiers{};
}

// Applies one event unless it has to wait for the next frame; returns whether it was applied.
bool apply_event(FedInput& s, FrameChanges& c, const RawEvent& event) {
    return std::visit(Overloaded{
                          [&](const PointerMoved& e) {
                              // After a button change the position is fixed for the frame, so the
                              // click is seen where it happened: after a press at (10, 10), a move
                              // to (12, 10) waits, while a move to (10, 10) passes.
                              if (c.any_button && moves_pointer(s, e.x, e.y)) return false;
                              s.pointer = {e.x, e.y};
                              return true;
                          },
                          [&](const PointerLeft&) {
                              if (c.any_button && s.pointer) return false;
                              s.pointer.reset();
                              return true;
                          },
                          [&](const PointerButton& e) {
                              if (c.any_button && moves_pointer(s, e.x, e.y)) return false;
                              // A button outside the table changes no button state but still sets
                              // the pointer.
                              const bool known = e.button >= 0 && e.button < int(s.buttons.size());
                              if (known && s.buttons[size_t(e.button)] != e.pressed) {
                                  // For a press followed by a release of the same button, the
                                  // press is taken, the release waits, and the next frame sees the
                                  // button up.
                                  if (c.button[size_t(e.button)]) return false;
                                  s.buttons[size_t(e.button)] = e.pressed;
                                  c.button[size_t(e.button)] = true;
                                  c.any_button = c.any = true;
                              }
                              s.pointer = {e.x, e.y};
                              return true;
                          },
                          [&](const Wheel& e) {
                              s.wheel_x += e.dx;
                              s.wheel_y += e.dy;
                              return true;
                          },
                          [&](const Key& e) {
                              const size_t code = size_t(e.code);
                              // Code 0 and codes beyond the table are not tracked, and a repeated
                              // press of a held key is no change; the modifiers are still taken.
                              const bool key_changes =
                                  code != 0 && code < KEY_CODE_COUNT && s.keys[code] != e.pressed;
                              // One set of modifiers holds for the whole frame once something has
                              // changed: after a C press is taken with ctrl, an event without ctrl
                              // waits, so the frame shows both together.
                              if (e.mods != s.mods && c.any) return false;
                              if (key_changes) {
                                  if (c.key[code]) return false;
                                  s.keys[code] = e.pressed;
                                  c.key[code] = true;
                                  c.any = true;
                              }
                              s.mods = e.mods;
                              return true;
                          },
                          [&](const TextInput& e) {
                              s.text += e.text;
                              return true;
                          },
                          [&](const FocusChanged& e) {
                              // Gaining focus, or losing it with nothing held, changes nothing and
                              // never has to wait.
                              if (e.focused || !holds_anything(s)) return true;
                              // Letting go of everything needs a frame without earlier changes;
                              // otherwise it would erase a press before any frame showed it.
                              if (c.any) return false;
                              // The window no longer sees releases: let go of everything now.
                              s.buttons = {};
                              s.keys.reset();
                              s.mods = {};
                              c.any_button = c.any = true;
                              // Marks every button and key as changed, so that a press after the
                              // focus loss waits for the next frame.
                              c.button.fill(true);
                              c.key.set();
                              return true;
                          },
                          [&](const auto&) { return true; },
                      },
                      event);
}

const char* pointer_kind_name(PointerKind k) {
    switch (k) {
        case PointerKind::Mouse:
            return "mouse";
        case PointerKind::Pen:
            return "pen";
        case PointerKind::Eraser:
            return "eraser";
    }
    return "?";
}

std::string pressure_text(const std::optional<float>& p) {
    return p ? fmt::format(" pressure {:.3f}", *p) : std::string();
}

std::string mods_text(const Modifiers& m) {
    std::string s;
    if (m.ctrl) s += " ctrl";
    if (m.shift) s += " shift";
    if (m.alt) s += " alt";
    if (m.super) s += " super";
    return s;
}

const char* touch_phase_name(TouchPhase p) {
    switch (p) {
        case TouchPhase::Start:
            return "start";
        case TouchPhase::Move:
            return "move";
        case TouchPhase::End:
            return "end";
        case TouchPhase::Cancel:
            return "cancel";
    }
    return "?";
}

}  // namespace

size_t feed_frame(FedInput& state, std::span<const RawEvent> pending) {
    state.wheel_x = state.wheel_y = 0;
    state.text.clear();
    FrameChanges changes;
    // With nothing changed yet no event is refused, so a queue that is not empty gives up at least
    // one event per call.
    size_t taken = 0;
    while (taken < pending.size() && apply_event(state, changes, pending[taken])) ++taken;
    return taken;
}

// Records the new state and reports a press of a key that was already down: press, press, release,
// press gives false, true, false, false. A key number beyond the table is not recorded and never
// counts as a repeat.
bool HeldKeys::repeats(uint32_t hardware_key, bool pressed) {
    if (hardware_key >= down.size()) return false;
    const bool was_down = down[hardware_key];
    down[hardware_key] = pressed;
    return pressed && was_down;
}

// Gives one text per event, with optional parts only when present: a pen move to (10, 20.5) with
// pressure 0.5 reads "move 10.0 20.5 pen pressure 0.500".
std::string describe_event(const RawEvent& event) {
    return std::visit(
        Overloaded{
            [](const PointerMoved& e) {
                return fmt::format("move {:.1f} {:.1f} {}{}", e.x, e.y, pointer_kind_name(e.kind),
                                   pressure_text(e.pressure));
            },
            [](const PointerLeft&) { return std::string("pointer left"); },
            [](const PointerButton& e) {
                return fmt::format("button {} {} {:.1f} {:.1f} {}{}", e.button,
                                   e.pressed ? "press" : "release", e.x, e.y,
                                   pointer_kind_name(e.kind), pressure_text(e.pressure));
            },
            [](const Wheel& e) { return fmt::format("wheel {:.3f} {:.3f}", e.dx, e.dy); },
            [](const Key& e) {
                return fmt::format("key {} {} keyval {:#x}{}{}", e.pressed ? "press" : "release",
                                   int(e.code), e.keyval, mods_text(e.mods),
                                   e.repeat ? " repeat" : "");
            },
            [](const TextInput& e) { return fmt::format("text \"{}\"", e.text); },
            [](const Touch& e) {
                return fmt::format("touch {} {} {:.1f} {:.1f}{}", e.id, touch_phase_name(e.phase),
                                   e.x, e.y, e.force ? fmt::format(" force {:.3f}", *e.force) : "");
            },
            [](const FilesDropped& e) {
                std::string s = fmt::format("drop {} files", e.paths.size());
                for (const std::string& p : e.paths) s += " \"" + p + "\"";
                return s;
            },
            [](const FocusChanged& e) { return std::string(e.focused ? "focus in" : "focus out"); },
            [](const CloseRequested&) { return std::string("close requested"); },
            [](const ScreenshotTaken& e) {
                return fmt::format("screenshot {}x{}", e.image.width, e.image.height);
            },
            [](const ClipboardReceived& e) {
                return fmt::format("clipboard \"{}\" {} bytes", e.mime, e.bytes.size());
            },
        },
        event);
}

}  // namespace ivelorn::platform
