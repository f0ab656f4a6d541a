// The window's input of one frame, as a list of events in arrival order, and how that list is
// fed to Dear ImGui.
//
// Dear ImGui 1.86 only holds the state of buttons and keys, so a press and release within one
// frame would vanish and a click would land where the pointer went afterwards. `feed_frame`
// therefore takes events from the front of the pending list only while each still shows as its
// own transition:
//   1. the first event always goes in (every frame makes progress);
//   2. a button or key that already changed in this frame ends the frame before its second change;
//   3. a pointer move (or a button at a new position) after a button change ends the frame;
//   4. a change of the modifiers after a button or key change ends the frame;
//   5. losing focus (which lets go of everything) after a button or key change ends the frame.
// The rest stays pending for the next frame, which the shell runs at once.
#pragma once

#include <any>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ivelorn::platform {

// Key codes: the index into ImGui's KeysDown. Letters and digits are their upper-case ASCII
// codes, other printable keys their ASCII code; named keys start at 256. 0 = no code.
enum class KeyCode : uint16_t {
    None = 0,
    Space = ' ',
    Tab = 256,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Insert,
    Delete,
    Backspace,
    Enter,
    Escape,
    KeypadEnter,
    Shift,
    Ctrl,
    Alt,
    Super,
    F1,  // F1..F12 follow in order
    F12 = F1 + 11,
};
inline constexpr int KEY_CODE_COUNT = 512;

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class PointerKind : uint8_t {
    Mouse,   // also touchpads
    Pen,     // a tablet stylus tip
    Eraser,  // a tablet stylus's eraser end
};

// Positions are in points from the top-left corner of the drawing area.
struct PointerMoved {
    float x = 0, y = 0;
    PointerKind kind = PointerKind::Mouse;
    std::optional<float> pressure;  // 0..1, when the device reports pressure
};
struct PointerLeft {};
struct PointerButton {
    int button = 0;  // 0 primary, 1 secondary, 2 middle, 3 back, 4 forward
    bool pressed = false;
    float x = 0, y = 0;
    PointerKind kind = PointerKind::Mouse;
    std::optional<float> pressure;
};
// One notch of a wheel is 1; touchpads give fractions. Positive y scrolls up, positive x left
// (Dear ImGui's signs).
struct Wheel {
    float dx = 0, dy = 0;
    Modifiers mods;  // held as the wheel turned
};
struct Key {
    KeyCode code = KeyCode::None;
    uint32_t keyval = 0;  // the window system's key symbol, for keys without a code
    bool pressed = false;
    Modifiers mods;       // as they are after this event
    bool repeat = false;  // a press the keyboard's auto-repeat made while the key is held
};
struct TextInput {
    std::string text;  // UTF-8, from the input method
};
enum class TouchPhase : uint8_t { Start, Move, End, Cancel };
struct Touch {
    uint64_t id = 0;
    TouchPhase phase = TouchPhase::Start;
    float x = 0, y = 0;
    std::optional<float> force;  // 0..1, when the screen reports it
};
struct FilesDropped {
    std::vector<std::string> paths;
};
struct FocusChanged {
    bool focused = false;
};
// The window manager asked to close the window; the application decides (`WindowShell::close`).
struct CloseRequested {};
// The clipboard's answer to a request (clipboard.h): the bytes of the first format it could give,
// or an empty mime when it gave none.
struct ClipboardReceived {
    std::string mime;
    std::vector<uint8_t> bytes;
};

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // straight RGBA8, rows top first
};
// The picture a screenshot command asked for, with the data given to the command.
struct ScreenshotTaken {
    RgbaImage image;
    std::any user_data;
};

using RawEvent =
    std::variant<PointerMoved, PointerLeft, PointerButton, Wheel, Key, TextInput, Touch,
                 FilesDropped, FocusChanged, CloseRequested, ScreenshotTaken, ClipboardReceived>;

// What Dear ImGui is told each frame. Buttons, keys, modifiers and the pointer persist between
// frames; the wheel and text are per frame.
struct FedInput {
    std::optional<std::array<float, 2>> pointer;  // none while the pointer is outside
    std::array<bool, 5> buttons{};
    std::bitset<KEY_CODE_COUNT> keys;
    Modifiers mods;
    float wheel_x = 0, wheel_y = 0;
    std::string text;
};

// Applies events from the front of `pending` to `state` (its per-frame parts cleared first) under
// the rules above and returns how many it took: at least one unless `pending` is empty.
size_t feed_frame(FedInput& state, std::span<const RawEvent> pending);

// The keys held, by the window system's hardware key code. A held key's auto-repeat arrives as
// further presses without releases between them; this tells them from new presses.
struct HeldKeys {
    std::bitset<256> down;
    // Records a press or release; true for a press of a key that is already down.
    bool repeats(uint32_t hardware_key, bool pressed);
};

// A one-line description of an event, for the input debug log.
std::string describe_event(const RawEvent& event);

}  // namespace ivelorn::platform
