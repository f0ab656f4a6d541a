/*
 * Paints the kit's widgets by hand into ImGui's window draw list and takes pointer and keyboard
 * input from ImGui's item functions. A widget first calls reserve, which claims a rectangle at the
 * layout cursor and fills an Interaction; the widget then applies the input, draws over that
 * rectangle and in many cases returns the Interaction. Text is measured and drawn through
 * widget_font, so both use the same font and size. State that outlives a call is small: the font
 * pointer, the top edge noted for the bottom bars, and the switch's slide in ImGui's storage.
 * Floating frames push styles before a window begins and must pop them after it ends.
 */
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>

#include "ui/fonts.h"
#include "ui/repaint.h"
#include "ui/soft_shadow.h"
#include "ui/text_overruns.h"
#include "ui/tooltips.h"

namespace ivelorn {
namespace {

// Borrowed, not owned: the fonts must stay alive until another pointer or null is set. While it is
// null, widget_font falls back to ImGui's current font.
const UiFonts* g_fonts = nullptr;

// The highest top edge of the bottom bars laid out in a frame.
struct BottomBarTop {
    // No frame count equals -1, so bottom_bar_top gives nothing until a first bar is noted.
    int frame = -1;
    float top = 0.0f;
};
// Nothing clears this between frames; top counts only while frame equals ImGui's current frame
// count.
BottomBarTop g_bottom_bar;
constexpr float INT_SLIDER_TRACK = 110;  // the slider's width inside int_slider

// ImGui declares its own ImVec2 operators only under IMGUI_DEFINE_MATH_OPERATORS; defining that
// for this file would make this one ambiguous.
ImVec2 operator+(ImVec2 a, ImVec2 b) {
    return ImVec2(a.x + b.x, a.y + b.y);
}

// Adding a half before the truncating cast rounds to nearest: 127.4 becomes 127 and 127.5 becomes
// 128. The clamp must come before the cast, since converting a float outside the byte's range is
// undefined.
uint8_t to_byte(float v) {
    return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// The code points of UTF-8 text (continuation bytes not counted).
size_t char_count(std::string_view s) {
    // The mask works whether char is signed or not, as it keeps just the top two bits of the byte.
    // "é" is two bytes, 0xC3 0xA9, and the second is skipped, so it counts as one.
    return size_t(std::count_if(s.begin(), s.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

// pos is the top left corner of the text, not its baseline. The end pointer is passed because a
// string_view need not end in a null byte.
void draw_text(ImDrawList* list, FontFamily family, float size, ImVec2 pos, Color32 colour,
               std::string_view text) {
    list->AddText(widget_font(family, size), size, pos, straight_u32(colour), text.data(),
                  text.data() + text.size());
}

// A label at the layout cursor: reserves its size (at least `height` high, the text centred in
// it), hover only.
void label(std::string_view text, FontFamily family, float size, Color32 colour,
           float height = 0.0f) {
    // With the default height of 0 the label is as high as its text. Text 12 high in a 20-high
    // label starting at y 100 is drawn at (100 + 120 - 12) / 2 = 104, which leaves 4 above and
    // below.
    const ImVec2 sz = text_size(family, size, text);
    const Interaction r = reserve("label", ImVec2(sz.x, std::max(sz.y, height)), Sense::Hover);
    draw_text(ImGui::GetWindowDrawList(), family, size,
              ImVec2(r.min.x, (r.min.y + r.max.y - sz.y) / 2), colour, text);
}

// The Enter key's hint "↩" drawn as lines, its ink about as tall as a 13-point label's capitals
// and centred on (cx, cy): the font's own glyph is no taller than a lower-case letter, some five
// pixels beside the label.
constexpr std::string_view ENTER_HINT = "↩";
void draw_enter_hint(ImDrawList* list, float cx, float cy, ImU32 colour) {
    constexpr float SIDE = 10.0f, STROKE = 1.5f;
    // Maps a unit square, y downwards, to a box of SIDE points centred on (cx, cy). The
    // coordinates used run from 0.08 to 0.90 in height, about 8 of the 10 points.
    const auto at = [&](float x, float y) {
        return ImVec2(cx + (x - 0.5f) * SIDE, cy + (y - 0.5f) * SIDE);
    };
    // The hook, from its tail at the top round to the shaft, and the shaft to the tip at the left.
    constexpr float PI = 3.14159265f;
    list->PathLineTo(at(0.55f, 0.08f));
    // With y downwards, -PI / 2 is the top of the circle. The arc runs from (0.72, 0.08), level
    // with the tail, round the right side to (0.72, 0.64), level with the shaft, so both lines
    // meet it without a kink.
    list->PathArcTo(at(0.72f, 0.36f), 0.28f * SIDE, -PI / 2, PI / 2, 12);
    list->PathLineTo(at(0.06f, 0.64f));
    list->PathStroke(colour, 0, STROKE);
    const ImVec2 head[3] = {at(0.32f, 0.38f), at(0.06f, 0.64f), at(0.32f, 0.90f)};
    list->AddPolyline(head, 3, colour, 0, STROKE);
}

}  // namespace

// ---- The interaction result and reserving ----

Interaction reserve(std::string_view kind, ImVec2 size, Sense sense) {
    // ClickAndDrag takes the same path as Click here; following the pointer is left to the widget,
    // which reads the mouse position while pressed is set.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    // Taken relative to the window, so that moving the window keeps the id. A widget that shifts
    // inside its window gets a new id, and with it loses a hold or any state stored under the old
    // one.
    const float key[2] = {pos.x - window->Pos.x, pos.y - window->Pos.y};
    const ImGuiID id =
        ImHashData(key, sizeof key, ImHashStr(kind.data(), kind.size(), window->IDStack.back()));
    const ImRect bb(pos, pos + size);
    // Advances the layout cursor, so pos has to be read before it. It runs before the clipping
    // test so that the layout stays the same whether or not the widget is visible.
    ImGui::ItemSize(size);
    Interaction r{bb.Min, bb.Max, id};
    // A hover-only item is added with id 0, which keeps it out of keyboard navigation, yet r.id
    // still carries the computed id for callers to build on. A clipped item returns here with its
    // rectangle and no interaction.
    if (!ImGui::ItemAdd(bb, sense == Sense::Hover ? 0 : id)) return r;
    if (sense == Sense::Hover) {
        r.hovered = ImGui::ItemHoverable(bb, 0);
        return r;
    }
    // The toolkit drops an active id nobody declared alive this frame, which would end a hold
    // after its second frame.
    if (ImGui::GetActiveID() == id) ImGui::KeepAliveID(id);
    bool hovered = false, held = false;
    // With no press flag given, ButtonBehavior reports the click when the button is released over
    // the item, not when it goes down.
    r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    r.hovered = hovered;
    // held stays true while the button is down even after the pointer has left the rectangle,
    // which is what lets a slider drag continue outside it.
    r.pressed = held;
    return r;
}

// ---- Text ----

void set_widget_fonts(const UiFonts* fonts) {
    g_fonts = fonts;
}

// Falls back in two cases: no fonts were set, or font_for has none for this family and size.
ImFont* widget_font(FontFamily family, float size) {
    ImFont* font = g_fonts != nullptr ? font_for(*g_fonts, family, size) : nullptr;
    return font != nullptr ? font : ImGui::GetFont();
}

// A wrap width of 0 turns wrapping off, so a long text is measured at its full width; the cutting
// and line-breaking functions below depend on that.
ImVec2 text_size(FontFamily family, float size, std::string_view text) {
    return widget_font(family, size)
        ->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

// The colour is premultiplied, so a factor up to 1 keeps each channel within alpha; a larger one
// could push a channel above it.
Color32 scaled_rgb(Color32 c, float f) {
    return {to_byte(c.r * f), to_byte(c.g * f), to_byte(c.b * f), c.a};
}

// Alpha is blended like the other channels, which is correct for premultiplied colours. Mixing 100
// and 200 at t = 0.25 gives 75 + 50 = 125.
Color32 mixed(Color32 a, Color32 b, float t) {
    const auto mix = [t](uint8_t x, uint8_t y) { return to_byte(x * (1 - t) + y * t); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// ---- Icon and text buttons ----

Interaction icon_button(IconCache& icons, Icon icon, bool selected, bool enabled,
                        const ThemeColors& c) {
    // A disabled button senses hover only, so clicked and pressed stay false while hovered still
    // works, for instance for a tooltip.
    Interaction r = reserve("icon_button", ImVec2(30, 26), enabled ? Sense::Click : Sense::Hover);
    r.enabled = enabled;
    // The first state that holds picks the fill and the icon's colour.
    struct Look {
        std::optional<Color32> fill;
        Color32 tint;
    };
    // The order matters: disabled wins over selected, and a selected button keeps its look while
    // pressed or hovered.
    const Look look = !enabled    ? Look{std::nullopt, c.text_disabled}
                      : selected  ? Look{c.accent_wash, c.accent_text}
                      : r.pressed ? Look{c.pressed_bg, c.text_primary}
                      : r.hovered ? Look{c.hover_wash, c.text_primary}
                                  : Look{std::nullopt, c.text_secondary};
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (look.fill) list->AddRectFilled(r.min, r.max, straight_u32(*look.fill), 6.0f);
    const ImVec2 centre((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
    paint_icon(icons, list, icon, ImVec2(centre.x - 9, centre.y - 9),
               ImVec2(centre.x + 9, centre.y + 9), look.tint);
    return r;
}

float text_button_width(std::string_view text, std::optional<std::string_view> key_hint) {
    // 7 is the gap between label and hint. A label 40 wide with a hint 10 wide gives 40 + 24 + 17
    // = 81.
    const float extra = key_hint ? text_size(FontFamily::Proportional, 11, *key_hint).x + 7 : 0;
    return text_size(FontFamily::SansMedium, 13, text).x + 24 + extra;
}

Interaction text_button(std::string_view text, std::optional<std::string_view> key_hint,
                        bool enabled, bool primary, const ThemeColors& c) {
    const ImVec2 label_size = text_size(FontFamily::SansMedium, 13, text);
    Interaction r = reserve("text_button", ImVec2(text_button_width(text, key_hint), 28),
                            enabled ? Sense::Click : Sense::Hover);
    r.enabled = enabled;
    // A disabled button can still report hovered, so the test of enabled is what keeps it from
    // lighting up.
    const bool pressed = enabled && r.pressed, hovered = enabled && r.hovered;
    ImDrawList* list = ImGui::GetWindowDrawList();
    Color32 label_colour;
    if (primary) {
        Color32 fill = c.accent;
        if (!enabled) {
            fill = faded(c.accent, 0.4f);
        } else if (pressed) {
            fill = scaled_rgb(c.accent, 0.85f);
        } else if (hovered) {
            fill = scaled_rgb(c.accent, 0.93f);
        }
        list->AddRectFilled(r.min, r.max, straight_u32(fill), 6.0f);
        label_colour = c.on_accent;
    } else {
        Color32 fill = c.button_bg;
        if (pressed) {
            fill = c.pressed_bg;
        } else if (hovered) {
            // Moves the fill a twentieth of the way towards the text colour, so the same line
            // suits both light and dark themes.
            fill = mixed(c.button_bg, c.text_primary, 0.05f);
        }
        list->AddRectFilled(r.min, r.max, straight_u32(fill), 6.0f);
        // The outline lies inside the rectangle: its centre line is a quarter point in.
        list->AddRect(r.min + ImVec2(0.25f, 0.25f), r.max + ImVec2(-0.25f, -0.25f),
                      straight_u32(c.border), 6.0f, 0, 0.5f);
        label_colour = enabled ? c.text_primary : c.text_disabled;
    }
    const float cy = (r.min.y + r.max.y) / 2;
    draw_text(list, FontFamily::SansMedium, 13, ImVec2(r.min.x + 12, cy - label_size.y / 2),
              label_colour, text);
    if (key_hint) {
        // The hint keeps the place its text takes in proportional 11.
        const ImVec2 hint_size = text_size(FontFamily::Proportional, 11, *key_hint);
        // Must agree with text_button_width: for a label 40 wide the hint starts at 59, and a hint
        // 10 wide ends at 69, leaving 12 of the 81 points on the right.
        const float hint_x = r.min.x + 12 + label_size.x + 7;
        const Color32 hint_colour = faded(label_colour, 0.7f);
        if (*key_hint == ENTER_HINT) {
            draw_enter_hint(list, hint_x + hint_size.x / 2, cy, straight_u32(hint_colour));
        } else {
            draw_text(list, FontFamily::Proportional, 11, ImVec2(hint_x, cy - hint_size.y / 2),
                      hint_colour, *key_hint);
        }
    }
    return r;
}

// ---- The segmented control ----

float segment_width(std::span<const std::string_view> labels) {
    // The result does not depend on which segment is selected, so changing the selection never
    // moves the segments. An empty list gives 44.
    float w = 44;
    for (std::string_view l : labels)
        w = std::max(w, text_size(FontFamily::Proportional, 12, l).x + 20);
    return w;
}

std::optional<size_t> segmented_control(std::span<const std::string_view> labels, size_t selected,
                                        const ThemeColors& c) {
    const float w = segment_width(labels);
    // The track is 2 points larger than the segments on each side: two segments of 70 reserve 144.
    // It senses hover only, so that the segments inside it receive the clicks.
    const Interaction track =
        reserve("segmented_control", ImVec2(float(labels.size()) * w + 4, 26), Sense::Hover);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(track.min, track.max, straight_u32(c.pressed_bg), 7.0f);
    std::optional<size_t> result;
    for (size_t i = 0; i < labels.size(); ++i) {
        const ImRect bb(ImVec2(track.min.x + 2 + float(i) * w, track.min.y + 2),
                        ImVec2(track.min.x + 2 + float(i + 1) * w, track.min.y + 24));
        // The index is hashed onto the track's id, so the segments of two controls do not collide
        // as long as the tracks' ids differ.
        const ImGuiID id = ImHashData(&i, sizeof i, track.id);
        bool hovered = false, held = false, clicked = false;
        // Kept alive like every held widget (see reserve): else a click held past two frames,
        // as every person's click is, would end without counting.
        if (ImGui::GetActiveID() == id) ImGui::KeepAliveID(id);
        if (ImGui::ItemAdd(bb, id)) {
            clicked =
                ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
        }
        const bool is_selected = i == selected;
        if (is_selected) {
            draw_shadow(list, bb.Min, bb.Max, 5.0f, c.elevation_knob.shadow);
            list->AddRectFilled(bb.Min, bb.Max, straight_u32(c.segment_selected_bg), 5.0f);
        } else if (hovered) {
            list->AddRectFilled(bb.Min, bb.Max, straight_u32(c.hover_wash), 5.0f);
        }
        const FontFamily family = is_selected ? FontFamily::SansMedium : FontFamily::Proportional;
        const ImVec2 sz = text_size(family, 12, labels[i]);
        draw_text(list, family, 12,
                  ImVec2((bb.Min.x + bb.Max.x - sz.x) / 2, (bb.Min.y + bb.Max.y - sz.y) / 2),
                  is_selected ? c.text_primary : c.text_secondary, labels[i]);
        // A click on the selected segment gives nothing, so a result always means a change. The
        // caller has to store it: this frame is still drawn with the old selection.
        if (clicked && !is_selected) result = i;
    }
    return result;
}

// ---- Sliders ----

float slider_value_at(float x, float x0, float x1, float min, float max) {
    // Written as a negation so that a NaN end also returns min; it also keeps the division below
    // from dividing by zero.
    if (!(x1 > x0)) return min;  // a slider narrower than its thumb has no track
    // On a track from 9 to 109 with values 0 to 10, a pointer at 34 gives t = 0.25 and the value
    // 2.5. A pointer beyond either end gives that end's value.
    const float t = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
    return min + t * (max - min);
}

Interaction slider(float& value, float min, float max, float width, const ThemeColors& c) {
    Interaction r = reserve("slider", ImVec2(width, 20), Sense::ClickAndDrag);
    // The track is inset by the thumb's radius of 9, so the thumb stays inside the rectangle at
    // both ends. A width of 110 leaves a track of 92.
    const float x0 = r.min.x + 9, x1 = r.max.x - 9, cy = (r.min.y + r.max.y) / 2;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // clicked is tested too because held is already false in the frame of the release. ImGui marks
    // a missing mouse with an invalid position, which must not be read as a point far to the left.
    if ((r.pressed || r.clicked) && ImGui::IsMousePosValid(&mouse)) {
        const float v = slider_value_at(mouse.x, x0, x1, min, max);
        // Keeps a pointer that is held still from reporting a change in each frame.
        if (std::fabs(v - value) > SLIDER_EPSILON) {
            value = v;
            r.changed = true;
        }
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    // When min equals max and value, this is 0 / 0; clamp lets the NaN through and the next line
    // puts the thumb at the left. A value outside the range is drawn at the nearer end but not
    // written back.
    const float f = std::clamp((value - min) / (max - min), 0.0f, 1.0f);
    const float fx = x0 + (std::isnan(f) ? 0.0f : f) * (x1 - x0);
    list->AddRectFilled(ImVec2(x0, cy - 2), ImVec2(x1, cy + 2), straight_u32(c.slider_track), 2);
    list->AddRectFilled(ImVec2(x0, cy - 2), ImVec2(fx, cy + 2), straight_u32(c.accent), 2);
    draw_shadow(list, ImVec2(fx - 9, cy + 1 - 9), ImVec2(fx + 9, cy + 1 + 9), 9,
                Shadow{{0, 0, 0, 60}, 0, 0, 3, 0});
    list->AddCircleFilled(ImVec2(fx, cy), 9, IM_COL32_WHITE, 24);
    list->AddCircle(ImVec2(fx, cy), 8.75f, straight_u32({0, 0, 0, 40}), 24, 0.5f);
    return r;
}

float int_slider_width(std::string_view text, uint32_t value) {
    // Must mirror the fonts, sizes and order of int_slider. The width grows with the number of
    // digits, so it holds for this value only.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    return text_size(FontFamily::Proportional, 12, text).x + spacing + INT_SLIDER_TRACK + spacing +
           text_size(FontFamily::Proportional, 11, std::to_string(value)).x;
}

void int_slider(std::string_view text, uint32_t& value, uint32_t max, const ThemeColors& c) {
    // The texts share the slider's height, so that all three are centred on one line.
    constexpr float HEIGHT = 20;
    label(text, FontFamily::Proportional, 12, c.text_secondary, HEIGHT);
    ImGui::SameLine();
    // Works on a copy, because a float cannot hold every integer above 16777216; value is written
    // only on a change, so an untouched one stays exact. During a drag the thumb follows the
    // unrounded copy and settles on the whole number afterwards.
    float v = float(value);
    if (slider(v, 0, float(max), INT_SLIDER_TRACK, c).changed) {
        const double rounded = std::round(double(v));
        // The negated test sends NaN, zero and negatives to 0. The upper test is needed because
        // float(UINT32_MAX) rounds up to 4294967296, and converting that to uint32_t is undefined.
        // A position of 2.5 rounds to 3.
        value = !(rounded > 0) ? 0 : rounded >= 4294967295.0 ? UINT32_MAX : uint32_t(rounded);
    }
    ImGui::SameLine();
    label(std::to_string(value), FontFamily::Proportional, 11, c.text_tertiary, HEIGHT);
}

// ---- The switch ----

Interaction toggle_switch(bool& value, const ThemeColors& c) {
    Interaction r = reserve("toggle_switch", ImVec2(34, 20), Sense::Click);
    // Flipped before the animation step, so the knob starts moving in the frame of the click.
    if (r.clicked) {
        value = !value;
        r.changed = true;
    }
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float target = value ? 1.0f : 0.0f;
    // The default is the target, so a switch seen for the first time appears in its final place
    // without sliding.
    float p = storage->GetFloat(r.id, target);
    // Progress follows elapsed time, not frames: at 60 frames a second a step is about 0.139, so a
    // full slide takes eight frames.
    const float step = ImGui::GetIO().DeltaTime / TOGGLE_SECONDS;
    // min and max return the target itself once a step would pass it, so the exact comparison
    // below does become equal and the repaint requests stop.
    p = p < target ? std::min(target, p + step) : std::max(target, p - step);
    storage->SetFloat(r.id, p);
    if (p != target) ui_repaint_request().ask(0);  // the next step of the slide

    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(r.min, r.max, straight_u32(mixed(c.toggle_off_track, c.accent, p)), 10.0f);
    // The knob's centre runs from 10 in from the left to 10 in from the right, 14 points of travel
    // in the width of 34; its radius of 8 leaves a margin of 2.
    const ImVec2 knob((r.min.x + 10) * (1 - p) + (r.max.x - 10) * p, (r.min.y + r.max.y) / 2);
    draw_shadow(list, ImVec2(knob.x - 8, knob.y + 1 - 8), ImVec2(knob.x + 8, knob.y + 1 + 8), 8,
                Shadow{{0, 0, 0, 50}, 0, 0, 2, 0});
    list->AddCircleFilled(knob, 8, IM_COL32_WHITE, 24);
    return r;
}

// ---- Menu rows ----

std::string fit_with_ellipsis(FontFamily family, float size, std::string_view text,
                              float max_width) {
    if (text_size(family, size, text).x <= max_width) return std::string(text);
    std::string cut(text);
    // The text is measured again with the ellipsis after each dropped character. If even one
    // character does not fit, the result is "…" alone, which may itself be wider than max_width.
    while (!cut.empty()) {
        // Drop one whole UTF-8 character.
        size_t n = cut.size() - 1;
        while (n > 0 && (cut[n] & 0xC0) == 0x80) --n;
        cut.resize(n);
        if (text_size(family, size, cut + "…").x <= max_width) break;
    }
    return cut + "…";
}

namespace {

// Ideographs, kana and their punctuation: a line may break before or after any of them.
bool breaks_anywhere(unsigned int c) {
    // Hangul syllables lie outside these ranges, so Korean text breaks at its spaces only.
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The longest start of `text` that fits max_width and ends where a line may break: its length,
// and where the next line starts (past the space broken at); nothing when no break fits.
std::optional<std::pair<size_t, size_t>> line_break(FontFamily family, float size,
                                                    std::string_view text, float max_width) {
    // Holds the last break that still fits. "ab cd ef" with room for "ab cd" records {2, 3}, then
    // {5, 6}: the line is the first 5 bytes and the next one starts at "ef".
    std::optional<std::pair<size_t, size_t>> best;
    unsigned int before = 0;
    for (size_t at = 0; at < text.size();) {
        unsigned int c = 0;
        const size_t next =
            at + size_t(ImTextCharFromUtf8(&c, text.data() + at, text.data() + text.size()));
        // No break is offered at 0, so a line is never empty and the caller always moves forward.
        // Testing the character before as well allows a break between an ideograph and a following
        // Latin letter.
        if (at > 0 && (c == ' ' || breaks_anywhere(c) || breaks_anywhere(before))) {
            // Longer starts are taken to be wider, so the search ends at the first break that does
            // not fit.
            if (text_size(family, size, text.substr(0, at)).x > max_width) break;
            best = {at, c == ' ' ? next : at};
        }
        before = c;
        // Advances by at least one byte even if the decoder consumes none, so the loop always
        // ends.
        at = std::max(next, at + 1);
    }
    return best;
}

}  // namespace

std::vector<std::string> fit_in_lines(FontFamily family, float size, std::string_view text,
                                      float max_width, size_t max_lines) {
    std::vector<std::string> lines;
    // Stops one line short of max_lines, since the last line takes all the remaining text. With
    // max_lines 1 the loop is skipped and the text is only cut; with 0 the result is empty.
    while (lines.size() + 1 < max_lines && text_size(family, size, text).x > max_width) {
        const auto cut = line_break(family, size, text, max_width);
        // With no break that fits, the remaining text goes to the cut line below, so the result
        // can have fewer than max_lines lines and the words after the long one get no line.
        if (!cut) break;
        lines.emplace_back(text.substr(0, cut->first));
        text.remove_prefix(cut->second);
    }
    if (max_lines > 0) lines.push_back(fit_with_ellipsis(family, size, text, max_width));
    return lines;
}

Interaction menu_row(std::string_view text, std::optional<std::string_view> right_text,
                     bool checked, bool checkable, const ThemeColors& c) {
    Interaction r = reserve("menu_row", ImVec2(ImGui::GetContentRegionAvail().x, 26), Sense::Click);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Focus shows only while the keyboard moves it: a clicked row keeps the focus, not the look.
    if (r.hovered || (ImGui::GetFocusID() == r.id && !GImGui->NavDisableHighlight)) {
        list->AddRectFilled(r.min, r.max, straight_u32(c.row_hover_wash), 5.0f);
    }
    const float cy = (r.min.y + r.max.y) / 2;
    float x = r.min.x + 8;
    if (checkable) {
        if (checked) {
            const float cx = x + 6;
            const ImVec2 mark[3] = {ImVec2(cx - 4.5f, cy), ImVec2(cx - 1.5f, cy + 3),
                                    ImVec2(cx + 4.5f, cy - 3.5f)};
            list->AddPolyline(mark, 3, straight_u32(c.accent_text), 0, 1.6f);
        }
        // The indent applies to unchecked rows as well, so the labels of a checkable menu line up.
        x += 18;
    }
    // The room for the right text is an estimate of 7 points per character plus 16. "Ctrl+S" gives
    // 58, so a row 200 wide without a check column leaves 200 - 8 - 58 = 134 for the label.
    const float room = right_text ? 7.0f * float(char_count(*right_text)) + 16 : 8;
    // The floor of 1 keeps the width positive in a very narrow row, where the label then shrinks
    // to "…".
    const float max_w = std::max(r.max.x - r.min.x - (x - r.min.x) - room, 1.0f);
    const std::string shown = fit_with_ellipsis(FontFamily::Proportional, 13, text, max_w);
    const float h = text_size(FontFamily::Proportional, 13, shown).y;
    draw_text(list, FontFamily::Proportional, 13, ImVec2(x, cy - h / 2), c.text_primary, shown);
    // A label cut short shows in full in the row's tooltip.
    if (shown != text) hover_tooltip(r, text, std::nullopt, c);
    if (right_text) {
        const ImVec2 sz = text_size(FontFamily::Proportional, 12, *right_text);
        draw_text(list, FontFamily::Proportional, 12, ImVec2(r.max.x - 8 - sz.x, cy - sz.y / 2),
                  c.text_tertiary, *right_text);
    }
    return r;
}

// ---- Labels ----

void panel_heading(std::string_view text, const ThemeColors& c) {
    label(text, FontFamily::SansSemibold, 14, c.text_primary);
}

void field_label(std::string_view text, float width, const ThemeColors& c) {
    const Interaction r = reserve("field_label", ImVec2(width, 20), Sense::Hover);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 size = text_size(FontFamily::Proportional, 12.5f, text);
    const float h = size.y;
    // The reserved width is fixed, so a longer text is clipped at the edge instead of getting an
    // ellipsis, and is reported as cut.
    if (size.x > width) report_cut_text(text, r.min, r.max);
    list->PushClipRect(r.min, r.max, true);
    draw_text(list, FontFamily::Proportional, 12.5f,
              ImVec2(r.min.x, (r.min.y + r.max.y) / 2 - h / 2), c.text_secondary, text);
    list->PopClipRect();
}

void small_label(std::string_view text, Color32 colour) {
    label(text, FontFamily::Proportional, 12, colour);
}

void divider_row(float width, const ThemeColors& c) {
    const Interaction r = reserve("divider_row", ImVec2(width, 9), Sense::Hover);
    // A filled pixel row: AddLine would add its own half pixel and smear it over two rows.
    const float y = std::floor((r.min.y + r.max.y) / 2);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.min.x + 4, y), ImVec2(r.max.x - 4, y + 1),
                                              straight_u32(c.divider));
}

// ---- Shadows and the floating frame ----

void draw_shadow(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, const Shadow& s) {
    // Offset and spread are combined per corner: with dx 0, dy 4 and spread 2 the top left moves
    // by (-2, 2) and the bottom right by (2, 6), a shift of 4 down and a growth of 2 on each side.
    const ImVec2 d(float(s.dx) - s.spread, float(s.dy) - s.spread);
    const ImVec2 e(float(s.dx) + s.spread, float(s.dy) + s.spread);
    min = min + d, max = max + e;
    rounding = std::min(rounding + s.spread, 255.0f);
    // The blur as layers from the widest (blur / 2 outside) to the narrowest (blur / 2 inside);
    // each carries an equal share of the colour, so the inside reaches nearly the full colour
    // and the edge fades out.
    const int layers = std::clamp(int(s.blur), 1, 8);
    const float half = s.blur / 2.0f;
    const Color32 share = faded(s.color, 1.0f / float(layers));
    for (int i = 0; i < layers; ++i) {
        // A blur of 3 gives three layers that grow by 1.5, 0 and -1.5. The single layer is handled
        // apart, as layers - 1 would divide by zero.
        const float grow = layers == 1 ? 0 : half - float(s.blur) * float(i) / float(layers - 1);
        const ImVec2 g(grow, grow);
        list->AddRectFilled(ImVec2(min.x - g.x, min.y - g.y), max + g, straight_u32(share),
                            std::max(rounding + grow, 0.0f));
    }
}

void push_floating_frame(const ThemeColors& c, ImVec2 margin) {
    // Window and popup variants are both set because ImGui picks one by the kind of window that
    // follows.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, straight_vec4(c.window_bg));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, straight_vec4(c.window_bg));
    ImGui::PushStyleColor(ImGuiCol_Border, straight_vec4(c.elevation_popup.outline));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, c.elevation_popup.outline_width);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, c.elevation_popup.outline_width);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
}

void pop_floating_frame() {
    // The counts must match push_floating_frame, five variables and three colours; a style added
    // there needs its count raised here.
    ImGui::PopStyleVar(5);
    ImGui::PopStyleColor(3);
}

bool begin_bottom_bar(const char* id, const ThemeColors& c, float lift, ImVec2 margin,
                      ImGuiWindowFlags extra_flags) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot (0.5, 1) places the window's bottom centre at this point, so the bar's size need
    // not be known. On a 1280 x 800 viewport with a lift of 20 that is (640, 780). Set in every
    // frame, it follows a resized viewport.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y - lift),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    push_floating_frame(c, margin);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration |
                                       ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    const bool open = ImGui::Begin(id, nullptr, flags | extra_flags);
    if (open) draw_frame_shadow(c);
    // Needs the bar to be the current window, so it must stay after Begin. It runs even when Begin
    // returned false.
    note_bottom_bar(ImGui::GetWindowPos().y);
    return open;
}

void note_bottom_bar(float top) {
    const int frame = ImGui::GetFrameCount();
    // The first note in a frame replaces whatever an earlier frame left; after that only a smaller
    // y, meaning higher up, does. Bars at 740 and 700 leave 700.
    if (g_bottom_bar.frame != frame || top < g_bottom_bar.top) g_bottom_bar = {frame, top};
}

std::optional<float> bottom_bar_top() {
    // The answer covers only the bars noted before this call, so it has to come after them in the
    // frame.
    if (g_bottom_bar.frame != ImGui::GetFrameCount()) return std::nullopt;
    return g_bottom_bar.top;
}

void end_bottom_bar() {
    // Undoes begin_bottom_bar in reverse order: the window ends first, then the styles pushed
    // before it are popped.
    ImGui::End();
    pop_floating_frame();
}

void draw_frame_shadow(const ThemeColors& c) {
    // Must be called between Begin and End, as it uses the current window's position, size and
    // rounding. The full-screen clip is needed because the shadow lies outside the window, where
    // the window's own clip would cut it off.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Into the window's own draw list, so that the shadow stays with the window's layer; only
    // outside the frame, which hides whatever lies under its opaque fill.
    window->DrawList->PushClipRectFullScreen();
    draw_shadow_around(window->DrawList, window->Pos, window->Pos + window->Size,
                       window->WindowRounding, c.elevation_popup.shadow);
    window->DrawList->PopClipRect();
}

}  // namespace ivelorn
