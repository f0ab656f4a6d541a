// The two colour schemes of the interface, and the one call that sets up its look.
//
// apply_appearance, run when the application starts and whenever the effective language, the
// theme setting or the system's dark mode changed:
//   1. sets up the fonts of the effective language (the glyph atlas is rebuilt only when the
//      language needs other fonts; fonts.h),
//   2. picks DARK or LIGHT,
//   3. resets the toolkit's style to its own dark or light preset and lays the scheme's colours,
//      corner radii and outlines over it,
//   4. sets the spacing of the text styles (text_styles.h),
//   5. returns the scheme, which every widget then receives as its last argument.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "files/language.h"
#include "platform/dark_mode.h"

namespace ivelorn {

struct UiFonts;

// An 8-bit RGBA colour with premultiplied alpha, as the schemes are written.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend constexpr bool operator==(Color32, Color32) = default;
};

// The toolkit's vertex colours are straight (not premultiplied): every scheme colour goes
// through one of these before it reaches ImGui.
ImU32 straight_u32(Color32 c);
ImVec4 straight_vec4(Color32 c);

// The same colour with its opacity scaled (premultiplied: every channel scales, each rounded to
// the nearest byte).
Color32 faded(Color32 c, float opacity);

// A drop shadow under a raised surface; offsets, blur and spread in points.
struct Shadow {
    Color32 color;
    int8_t dx = 0, dy = 0;
    uint8_t blur = 0, spread = 0;
};

// How a raised surface is set off from what lies under it: an outline and a drop shadow.
struct Elevation {
    float outline_width = 0.0f;  // points; 0 = no outline
    Color32 outline;
    Shadow shadow;
};

// Every screen names its colours by these fields, never by value. Exactly two exist.
struct ThemeColors {
    Color32 bar_bg;               // the toolbar and the flip-book bar
    Color32 bar_bg_2;             // second bar background
    Color32 panel_bg;             // the toolkit's panels and non-interactive widgets
    Color32 panel_bg_2;           // second panel background
    Color32 canvas_bg;            // the workspace backdrop around the canvas
    Color32 home_bg;              // the home screen
    Color32 window_bg;            // windows, dialogs and popup sheets
    Color32 window_bg_2;          // second window fill
    Color32 card_bg;              // card surface
    Color32 card_bg_2;            // the home screen's cards
    Color32 divider;              // 1 px divider lines in panels and menus
    Color32 border;               // outline of secondary buttons and hovered widgets
    Color32 control_bg;           // the toolkit's own widgets and text fields
    Color32 control_border;       // outline of the toolkit's idle widgets
    Color32 pressed_bg;           // a pressed button; the track of a segmented control
    Color32 segment_selected_bg;  // the selected segment
    Color32 slider_track;         // the unfilled slider track
    Color32 toggle_off_track;     // a switch's track when off
    Color32 button_bg;            // secondary text buttons
    Color32 chip_bg;              // the shortcut chip of a tooltip
    Color32 hover_wash;           // laid over a hovered control
    Color32 row_hover_wash;       // a hovered menu row or list row
    Color32 scrim;                // over the window behind the save-changes question
    Color32 text_primary;         // primary text and icons
    Color32 text_secondary;       // labels
    Color32 text_tertiary;        // hints, values, right-hand texts
    Color32 text_disabled;        // disabled controls
    Color32 accent;               // primary buttons, slider fill, switch on, text cursor
    Color32 accent_text;          // accent text and marks on ordinary surfaces
    Color32 accent_wash;          // selected icon buttons and rows, text selection
    Color32 accent_wash_strong;   // the keyboard focus ring
    Color32 on_accent;            // text and icons on an accent fill
    Color32 danger;               // error colour
    Color32 danger_wash;          // translucent danger fill
    Color32 warning;              // warning colour
    Color32 warning_wash;         // translucent warning fill
    Color32 neutral;              // mid grey
    Color32 checker_base;         // transparency checkerboard base
    Color32 checker_square;       // the checkerboard's squares
    Color32 overlay_bg;           // dark translucent overlay fill
    Color32 overlay_bg_2;         // second dark translucent overlay fill
    Color32 overlay_text;         // text on an overlay
    Color32 overlay_line;         // translucent white line on an overlay
    Color32 accent_glow;          // faint accent
    Color32 record_red;           // strong red

    Elevation elevation_low;
    Elevation elevation_popup;
    Elevation elevation_window;
    Elevation elevation_knob;
    Elevation elevation_sheet;

    bool is_light = false;
};

extern const ThemeColors DARK;
extern const ThemeColors LIGHT;

// Dark gives DARK, Light gives LIGHT, System follows the desktop (DARK when it states none).
const ThemeColors& choose_scheme(Theme theme, platform::SystemColorScheme system);

// The toolkit's own dark or light preset with the scheme laid over it, plus the text-style
// spacing. Touches nothing but the given style.
void build_style(ImGuiStyle& style, const ThemeColors& scheme);

// Sets up fonts, style and colours for a lang setting (a Language value or LANG_SYSTEM) and a
// theme setting; returns the scheme the caller keeps. Needs a current ImGui context.
const ThemeColors& apply_appearance(UiFonts& fonts, uint8_t lang_setting, Theme theme,
                                    platform::SystemColorScheme system);

}  // namespace ivelorn
