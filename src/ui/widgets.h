// The kit's widgets, drawn by hand in the colours of a ThemeColors over Dear ImGui. Every widget
// follows one recipe, made once per frame by a screen:
//   1. compute its rectangle at the layout cursor and reserve it with one sense (hover only,
//      click, or click and drag),
//   2. early-out when it is clipped away,
//   3. ask the toolkit how the pointer interacts with it (only the left button clicks; a disabled
//      widget senses hover only, so it never clicks and never shows a press),
//   4. draw itself,
//   5. return what happened.
// Sizes are in points. Only the switch remembers anything (its animation, in the toolkit's state
// storage under the widget's id).
//
// Sections: the interaction result and reserving; text; icon and text buttons; the segmented
// control; sliders; the switch; menu rows; labels; shadows and the floating frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/icons.h"
#include "ui/text_styles.h"
#include "ui/theme.h"

namespace ivelorn {

struct UiFonts;

// What the toolkit reports about a reserved rectangle.
struct Interaction {
    ImVec2 min, max;  // the rectangle, in screen points
    ImGuiID id = 0;
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;  // the left button is held down on it
    bool clicked = false;  // a left click or a keyboard activation
    bool changed = false;  // the widget wrote its value
};

enum class Sense : uint8_t {
    Hover,         // reacts to nothing but the pointer over it
    Click,         // clickable and reachable by keyboard focus
    ClickAndDrag,  // clickable, and follows the pointer while held
};

// Reserves size at the layout cursor under an id made of `kind` and the position (callers with
// several widgets of one kind at one place push an id of their own).
Interaction reserve(std::string_view kind, ImVec2 size, Sense sense);

// The fonts the widgets lay text out in; without them (in tests) the toolkit's current font is
// scaled to each size.
void set_widget_fonts(const UiFonts* fonts);
ImFont* widget_font(FontFamily family, float size);
ImVec2 text_size(FontFamily family, float size, std::string_view text);

// Colour arithmetic on the premultiplied channels, each rounded to the nearest byte.
Color32 scaled_rgb(Color32 c, float factor);   // alpha kept
Color32 mixed(Color32 a, Color32 b, float t);  // a x (1 - t) + b x t

Interaction icon_button(IconCache& icons, Icon icon, bool selected, bool enabled,
                        const ThemeColors& c);
Interaction text_button(std::string_view label, std::optional<std::string_view> key_hint,
                        bool enabled, bool primary, const ThemeColors& c);
// The width text_button reserves: the label, 24 of padding, and the hint with its gap.
float text_button_width(std::string_view label, std::optional<std::string_view> key_hint);

// The width of every segment: the widest label in proportional 12 plus 20, at least 44.
float segment_width(std::span<const std::string_view> labels);
// The index of a clicked segment other than the selected one.
std::optional<size_t> segmented_control(std::span<const std::string_view> labels, size_t selected,
                                        const ThemeColors& c);

// Values closer than this to the old one are not written.
inline constexpr float SLIDER_EPSILON = 1.1920929e-7f;
// The value a pointer at x sets on a track from x0 to x1 (clamped to the ends).
float slider_value_at(float x, float x0, float x1, float min, float max);
Interaction slider(float& value, float min, float max, float width, const ThemeColors& c);
void int_slider(std::string_view label, uint32_t& value, uint32_t max, const ThemeColors& c);
// The width of an int_slider's three pieces with the toolkit's item spacing between them.
float int_slider_width(std::string_view label, uint32_t value);

// The switch's animation runs over this many seconds.
inline constexpr float TOGGLE_SECONDS = 0.12f;
Interaction toggle_switch(bool& value, const ThemeColors& c);

// The label cut to fit max_width, ending with "…" when it was cut.
std::string fit_with_ellipsis(FontFamily family, float size, std::string_view label,
                              float max_width);
// The text on at most max_lines lines of max_width: each line breaks after a space, or between
// ideographs or kana (scripts written without spaces); the last line ends with "…" where the
// text goes on. A word too long for a line of its own is cut there with "…".
std::vector<std::string> fit_in_lines(FontFamily family, float size, std::string_view text,
                                      float max_width, size_t max_lines);
Interaction menu_row(std::string_view label, std::optional<std::string_view> right_text,
                     bool checked, bool checkable, const ThemeColors& c);

void panel_heading(std::string_view text, const ThemeColors& c);
void field_label(std::string_view text, float width, const ThemeColors& c);
void small_label(std::string_view text, Color32 colour);
// A row `width` x 9 with a 1-point line in `divider` through its middle, 4 in from each end.
void divider_row(float width, const ThemeColors& c);

// A blurred drop shadow of a rounded rectangle, drawn as layers that fade outwards.
void draw_shadow(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, const Shadow& shadow);

// The frame of floating elements (popup sheets, bars, dialogs, the toast): fill window_bg,
// corner radius 10, the outline of elevation_popup; only the inner margin differs. Push before
// the window's Begin and pop after it; draw_frame_shadow, called inside the window, adds the
// shadow of elevation_popup around it.
void push_floating_frame(const ThemeColors& c, ImVec2 margin);
void pop_floating_frame();
void draw_frame_shadow(const ThemeColors& c);

// A floating bar sized to its contents, its bottom centre `lift` points above the bottom centre of
// the screen, in the floating frame with `margin` and its shadow. Lay out the body when begin
// returns true; call end_bottom_bar either way.
bool begin_bottom_bar(const char* id, const ThemeColors& c, float lift, ImVec2 margin,
                      ImGuiWindowFlags extra_flags = 0);
void end_bottom_bar();
// The top edge of the highest bottom bar laid out so far in this frame, if any: what floats at
// the bottom of the screen after the bars (the toast) keeps above it.
std::optional<float> bottom_bar_top();
// Counts a bar along the bottom edge that is laid out otherwise (a panel) as a bottom bar of this
// frame whose top edge is `top`.
void note_bottom_bar(float top);

}  // namespace ivelorn
