/*
 * Holds the two colour tables of the interface and turns the chosen one into a finished ImGui
 * style. The tables are written premultiplied, while ImGui blends straight alpha, so colours are
 * converted on their way into the style. apply_appearance drives the rest: fonts first, then
 * choose_scheme picks a table, then build_style rewrites the live style from it. The tables are
 * constant, so what changes from call to call is the fonts and the style of the current context.
 */
#include "ui/theme.h"

#include "engine/numeric.h"
#include "ui/fonts.h"
#include "ui/text_styles.h"

namespace ivelorn {
namespace {

// With alpha 255 the premultiplied and the straight form of a colour are equal, so plain colour
// values can be typed in as they are.
constexpr Color32 rgb(uint8_t r, uint8_t g, uint8_t b) {
    return {r, g, b, 255};
}
// The channels must already be multiplied by the alpha, so none may exceed it. The dark accent
// (26, 115, 232) at alpha 64 is written (7, 29, 58, 64), since 232 * 64 / 255 is about 58.
constexpr Color32 rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r, g, b, a};
}

// The shadow falls straight down and keeps the size of its surface: dx and spread are fixed at 0,
// and a scheme chooses just the drop and the blur.
constexpr Elevation elevation(float width, Color32 outline, Color32 shadow, int8_t dy,
                              uint8_t blur) {
    return {width, outline, Shadow{shadow, 0, dy, blur, 0}};
}

}  // namespace

Color32 faded(Color32 c, float opacity) {
    // Alpha goes through the same scaling as the colour channels, which keeps the result
    // premultiplied. (196, 196, 204, 255) at 0.6 becomes (118, 118, 122, 153).
    auto f = [opacity](uint8_t v) { return byte_from_scaled(static_cast<float>(v) * opacity); };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

// Divides the alpha back out of each channel. The dark accent wash (7, 29, 58, 64) has blue 58 *
// 255 / 64, about 231, close to the accent's own 232; the small difference is the rounding of the
// 8-bit table value.
ImU32 straight_u32(Color32 c) {
    if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);
    return IM_COL32(unpremultiply_capped(c.r, c.a), unpremultiply_capped(c.g, c.a),
                    unpremultiply_capped(c.b, c.a), c.a);
}

// Goes through the packed form on purpose: a style colour and a colour drawn directly with
// straight_u32 then carry the same 8-bit rounding and match on screen.
ImVec4 straight_vec4(Color32 c) {
    return ImGui::ColorConvertU32ToFloat4(straight_u32(c));
}

// Designated initialisers must keep the order in which ThemeColors declares its fields. A colour
// left out would still compile and come out opaque black, the default of Color32, so a new field
// needs a value in both tables. The neutral washes here are white at low alpha, such as (20, 20,
// 20, 20), and lighten what they cover.
const ThemeColors DARK = {
    .bar_bg = rgb(50, 50, 54),
    .bar_bg_2 = rgb(50, 50, 54),
    .panel_bg = rgb(42, 42, 46),
    .panel_bg_2 = rgb(46, 46, 50),
    .canvas_bg = rgb(30, 30, 33),
    .home_bg = rgb(34, 34, 37),
    .window_bg = rgb(58, 58, 63),
    .window_bg_2 = rgb(51, 51, 56),
    .card_bg = rgb(46, 46, 51),
    .card_bg_2 = rgb(43, 43, 48),
    .divider = rgb(65, 65, 71),
    .border = rgb(78, 78, 85),
    .control_bg = rgb(58, 58, 64),
    .control_border = rgb(76, 76, 83),
    .pressed_bg = rgb(46, 46, 51),
    .segment_selected_bg = rgb(99, 99, 105),
    .slider_track = rgb(74, 74, 81),
    .toggle_off_track = rgb(74, 74, 81),
    .button_bg = rgb(74, 74, 80),
    .chip_bg = rgb(72, 72, 78),
    .hover_wash = rgba(20, 20, 20, 20),
    .row_hover_wash = rgba(15, 15, 15, 15),
    .scrim = rgba(0, 0, 0, 77),
    .text_primary = rgb(242, 242, 245),
    .text_secondary = rgb(196, 196, 204),
    .text_tertiary = rgb(165, 165, 174),
    .text_disabled = rgb(106, 106, 114),
    .accent = rgb(26, 115, 232),
    .accent_text = rgb(98, 168, 255),
    .accent_wash = rgba(7, 29, 58, 64),
    .accent_wash_strong = rgba(12, 52, 105, 115),
    .on_accent = rgb(255, 255, 255),
    .danger = rgb(255, 122, 110),
    .danger_wash = rgba(31, 13, 11, 31),
    .warning = rgb(255, 181, 71),
    .warning_wash = rgba(31, 22, 9, 31),
    .neutral = rgb(126, 126, 134),
    .checker_base = rgb(58, 58, 63),
    .checker_square = rgb(70, 70, 76),
    .overlay_bg = rgba(16, 16, 17, 199),
    .overlay_bg_2 = rgba(6, 6, 7, 153),
    .overlay_text = rgb(255, 255, 255),
    .overlay_line = rgba(89, 89, 89, 89),
    .accent_glow = rgba(2, 9, 18, 20),
    .record_red = rgb(242, 69, 61),
    .elevation_low = elevation(0.5f, rgba(0, 0, 0, 153), rgba(0, 0, 0, 128), 10, 30),
    .elevation_popup = elevation(0.5f, rgba(0, 0, 0, 153), rgba(0, 0, 0, 128), 12, 34),
    .elevation_window = elevation(0.5f, rgba(0, 0, 0, 153), rgba(0, 0, 0, 140), 20, 50),
    .elevation_knob = elevation(0.0f, rgba(0, 0, 0, 0), rgba(0, 0, 0, 77), 1, 2),
    .elevation_sheet = elevation(1.0f, rgba(15, 15, 15, 15), rgba(0, 0, 0, 128), 8, 30),
    .is_light = false,
};

// Here the neutral washes are black at low alpha and darken what they cover, the reverse of DARK.
// The overlay colours, on_accent and record_red have the same values in both tables, so a change
// to one of them belongs in both.
const ThemeColors LIGHT = {
    .bar_bg = rgb(239, 239, 242),
    .bar_bg_2 = rgb(239, 239, 242),
    .panel_bg = rgb(247, 247, 249),
    .panel_bg_2 = rgb(250, 250, 251),
    .canvas_bg = rgb(222, 222, 227),
    .home_bg = rgb(233, 233, 237),
    .window_bg = rgb(255, 255, 255),
    .window_bg_2 = rgb(255, 255, 255),
    .card_bg = rgb(245, 245, 247),
    .card_bg_2 = rgb(245, 245, 247),
    .divider = rgb(218, 218, 223),
    .border = rgb(200, 200, 206),
    .control_bg = rgb(255, 255, 255),
    .control_border = rgb(210, 210, 216),
    .pressed_bg = rgb(228, 228, 233),
    .segment_selected_bg = rgb(255, 255, 255),
    .slider_track = rgb(225, 225, 230),
    .toggle_off_track = rgb(225, 225, 230),
    .button_bg = rgb(255, 255, 255),
    .chip_bg = rgb(233, 233, 237),
    .hover_wash = rgba(0, 0, 0, 15),
    .row_hover_wash = rgba(0, 0, 0, 13),
    .scrim = rgba(0, 0, 0, 31),
    .text_primary = rgb(29, 29, 31),
    .text_secondary = rgb(85, 85, 93),
    .text_tertiary = rgb(107, 107, 115),
    .text_disabled = rgb(176, 176, 182),
    .accent = rgb(10, 108, 219),
    .accent_text = rgb(10, 108, 219),
    .accent_wash = rgba(1, 13, 27, 31),
    .accent_wash_strong = rgba(3, 33, 66, 77),
    .on_accent = rgb(255, 255, 255),
    .danger = rgb(198, 40, 40),
    .danger_wash = rgba(17, 4, 3, 20),
    .warning = rgb(166, 90, 0),
    .warning_wash = rgba(26, 17, 0, 26),
    .neutral = rgb(154, 154, 162),
    .checker_base = rgb(230, 230, 234),
    .checker_square = rgb(255, 255, 255),
    .overlay_bg = rgba(16, 16, 17, 199),
    .overlay_bg_2 = rgba(6, 6, 7, 153),
    .overlay_text = rgb(255, 255, 255),
    .overlay_line = rgba(89, 89, 89, 89),
    .accent_glow = rgba(1, 6, 13, 15),
    .record_red = rgb(242, 69, 61),
    .elevation_low = elevation(0.5f, rgba(0, 0, 0, 41), rgba(0, 0, 0, 36), 8, 24),
    .elevation_popup = elevation(0.5f, rgba(0, 0, 0, 41), rgba(0, 0, 0, 41), 10, 30),
    .elevation_window = elevation(0.5f, rgba(0, 0, 0, 46), rgba(0, 0, 0, 56), 20, 50),
    .elevation_knob = elevation(0.5f, rgba(0, 0, 0, 15), rgba(0, 0, 0, 31), 1, 2),
    .elevation_sheet = elevation(1.0f, rgba(0, 0, 0, 15), rgba(0, 0, 0, 36), 6, 24),
    .is_light = true,
};

const ThemeColors& choose_scheme(Theme theme, platform::SystemColorScheme system) {
    switch (theme) {
        case Theme::Light:
            return LIGHT;
        case Theme::System:
            return system == platform::SystemColorScheme::Light ? LIGHT : DARK;
        // Dark shares the return after the switch, so a setting outside the enum's values also
        // gives DARK and no path ends without a scheme.
        case Theme::Dark:
            break;
    }
    return DARK;
}

// ImGui has one colour per slot where the scheme speaks of widget states (fill, button fill,
// outline, foreground); the slots below take the closest state.
void build_style(ImGuiStyle& style, const ThemeColors& s) {
    // Starts from ImGui's defaults, so nothing from an earlier theme survives in the fields not
    // set below. The presets that follow fill in colours and leave sizes alone.
    style = ImGuiStyle();
    if (s.is_light) {
        ImGui::StyleColorsLight(&style);
    } else {
        ImGui::StyleColorsDark(&style);
    }
    ImVec4* c = style.Colors;
    // Slots not assigned below, such as ImGuiCol_TitleBg, keep the preset's colour, which is why
    // the preset has to match the scheme's lightness.
    c[ImGuiCol_Text] = straight_vec4(s.text_primary);
    c[ImGuiCol_TextDisabled] = straight_vec4(s.text_disabled);
    c[ImGuiCol_WindowBg] = straight_vec4(s.window_bg);
    c[ImGuiCol_PopupBg] = straight_vec4(s.window_bg);
    c[ImGuiCol_MenuBarBg] = straight_vec4(s.panel_bg);
    // Widget outline: ImGui has one border colour, used for the idle state.
    c[ImGuiCol_Border] = straight_vec4(s.control_border);
    // Fully transparent, so ImGui draws no second, offset line beside a widget's border.
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    // Widgets that always have a background (check boxes, slider rails, text fields).
    c[ImGuiCol_FrameBg] = straight_vec4(s.control_bg);
    // Hovering or pressing leaves the fill of these widgets unchanged.
    c[ImGuiCol_FrameBgHovered] = straight_vec4(s.control_bg);
    c[ImGuiCol_FrameBgActive] = straight_vec4(s.control_bg);
    // Widgets whose background is optional (buttons).
    c[ImGuiCol_Button] = straight_vec4(s.control_bg);
    // ImGui fills a button with one of these three colours at a time, so the wash takes the place
    // of the idle fill and what lies behind the button shows through it.
    c[ImGuiCol_ButtonHovered] = straight_vec4(s.hover_wash);
    c[ImGuiCol_ButtonActive] = straight_vec4(s.pressed_bg);
    // Selectable rows and menu items: selected, hovered, pressed or open.
    c[ImGuiCol_Header] = straight_vec4(s.accent_wash);
    c[ImGuiCol_HeaderHovered] = straight_vec4(s.hover_wash);
    c[ImGuiCol_HeaderActive] = straight_vec4(s.pressed_bg);
    c[ImGuiCol_Separator] = straight_vec4(s.divider);
    c[ImGuiCol_SeparatorHovered] = straight_vec4(s.border);
    c[ImGuiCol_SeparatorActive] = straight_vec4(s.accent);
    c[ImGuiCol_CheckMark] = straight_vec4(s.accent_text);
    c[ImGuiCol_SliderGrab] = straight_vec4(s.accent);
    c[ImGuiCol_SliderGrabActive] = straight_vec4(s.accent);
    c[ImGuiCol_TextSelectedBg] = straight_vec4(s.accent_wash);
    c[ImGuiCol_TableRowBgAlt] = straight_vec4(s.row_hover_wash);
    // The focused window is not set apart from the others.
    c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBg];
    // Floating scroll bars: no track; the handle in the foreground colour, faint until dragged.
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    // Fading comes before the conversion because faded expects premultiplied channels. At 0.6 an
    // opaque colour gets alpha 153.
    c[ImGuiCol_ScrollbarGrab] = straight_vec4(faded(s.text_secondary, 0.6f));
    c[ImGuiCol_ScrollbarGrabHovered] = straight_vec4(faded(s.text_primary, 0.6f));
    c[ImGuiCol_ScrollbarGrabActive] = straight_vec4(faded(s.text_primary, 0.9f));

    style.FrameRounding = 6.0f;
    // ImGui's default is 0, which would leave the border colour set above unseen on widgets.
    style.FrameBorderSize = 1.0f;
    // Windows and popups get their thin outline and drop shadow from the scheme's elevations,
    // drawn by the interface; ImGui's single border colour belongs to the widgets.
    style.WindowBorderSize = 0.0f;
    style.PopupBorderSize = 0.0f;
    style.WindowRounding = 10.0f;
    style.PopupRounding = 10.0f;
    style.ChildRounding = 10.0f;
    style.GrabRounding = 12.0f;  // round slider handles (ImGui caps it at half the handle)
    style.TabRounding = 6.0f;

    // Has to follow the reset at the top, which would wipe the spacing it sets.
    install_text_styles(style);
}

const ThemeColors& apply_appearance(UiFonts& fonts, uint8_t lang_setting, Theme theme,
                                    platform::SystemColorScheme system) {
    // The setting is resolved to a language on each call, so a changed system language takes
    // effect the next time this runs.
    set_up_fonts(fonts, system_language(lang_setting));
    const ThemeColors& scheme = choose_scheme(theme, system);
    // Rewrites the live style in place; direct changes made to it elsewhere are lost here.
    build_style(ImGui::GetStyle(), scheme);
    // Refers to DARK or LIGHT, which live as long as the program, so the caller may keep the
    // reference.
    return scheme;
}

}  // namespace ivelorn
