// The colour schemes and their mapping onto ImGui's style, checked on a headless context.
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "ui/fonts.h"
#include "ui/text_styles.h"

namespace ivelorn {
namespace {

using platform::SystemColorScheme;

// Checks the premultiplied colour arithmetic, the DARK and LIGHT tables, the choice between them,
// and the ImGui style built from the chosen one. Colours are compared as packed 8-bit values, so
// float styles and byte tables meet in one form. Most tests work on local ImGuiStyle objects and
// need no ImGui context; the last one creates a context, because there the result is read back
// through ImGui::GetStyle().
ImU32 u32(const ImVec4& v) {
    return ImGui::ColorConvertFloat4ToU32(v);
}

// Each colour channel is divided by alpha and rounded: 29 at alpha 64 gives 29 * 255 / 64 = 115.5,
// so 116. Alpha itself passes through, and alpha 0 must give zeros rather than a division by zero.
TEST(ThemeColors, PremultipliedBecomesStraight) {
    struct Case {
        Color32 in;
        ImU32 out;
    } cases[] = {
        {{29, 29, 31, 255}, IM_COL32(29, 29, 31, 255)},   // opaque: unchanged
        {{20, 20, 20, 20}, IM_COL32(255, 255, 255, 20)},  // white at 20/255
        {{0, 0, 0, 15}, IM_COL32(0, 0, 0, 15)},           // black at 15/255
        {{7, 29, 58, 64}, IM_COL32(28, 116, 231, 64)},    // the accent at a quarter
        {{0, 0, 0, 0}, IM_COL32(0, 0, 0, 0)},             // nothing
        {{40, 10, 0, 20}, IM_COL32(255, 128, 0, 20)},     // a channel above alpha is capped
    };
    for (const Case& c : cases) {
        // The channels are cast to int because a byte would be streamed as a character.
        EXPECT_EQ(straight_u32(c.in), c.out)
            << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b) << "," << int(c.in.a);
        // The float form has to round back to the same bytes as the packed form.
        EXPECT_EQ(u32(straight_vec4(c.in)), c.out);
    }
}

// Alpha is scaled together with the colour, which keeps the result premultiplied. At opacity 2,
// 200 becomes 400 and is held at 255, while 100 becomes 200; a negative opacity ends at 0.
TEST(Faded, ScalesEveryChannelToTheNearestByte) {
    struct Case {
        Color32 c;
        float opacity;
        Color32 want;
    } cases[] = {
        {{255, 128, 1, 255}, 0.5f, {128, 64, 1, 128}},  // halves round half up
        {{200, 100, 50, 200}, 0.7f, {140, 70, 35, 140}},
        {{10, 20, 30, 40}, 1.0f, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, 0.0f, {0, 0, 0, 0}},
        {{200, 100, 50, 200}, 2.0f, {255, 200, 100, 255}},  // held at 255
        {{200, 100, 50, 200}, -1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(faded(c.c, c.opacity), c.want) << c.opacity;
}

TEST(ThemeColors, TwoSchemes) {
    EXPECT_FALSE(DARK.is_light);
    EXPECT_TRUE(LIGHT.is_light);
    EXPECT_EQ(LIGHT.text_primary, (Color32{29, 29, 31, 255}));
    EXPECT_EQ(DARK.accent_wash_strong, (Color32{12, 52, 105, 115}));
    EXPECT_EQ(LIGHT.elevation_knob.outline_width, 0.5f);
    EXPECT_EQ(DARK.elevation_knob.outline_width, 0.0f);
    EXPECT_EQ(DARK.elevation_window.shadow.dy, 20);
    EXPECT_EQ(LIGHT.elevation_sheet.shadow.blur, 24);
    // Straight alpha of every premultiplied colour is a valid colour: no channel above alpha.
    static_assert(offsetof(ThemeColors, elevation_low) == 45 * sizeof(Color32));
    // The byte walk relies on the assertion above: the colours fill the front of the struct
    // without gaps, so colour i starts at byte 4 * i. A failure prints i, the colour's position in
    // the struct.
    for (const ThemeColors* s : {&DARK, &LIGHT}) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(s);  // 45 x (r, g, b, a)
        for (int i = 0; i < 45; ++i) {
            const uint8_t* c = bytes + 4 * i;
            EXPECT_LE(c[0], c[3]) << i;
            EXPECT_LE(c[1], c[3]) << i;
            EXPECT_LE(c[2], c[3]) << i;
        }
    }
}

// An explicit Dark or Light ignores the desktop. System follows it, and falls back to dark when
// the desktop states no preference.
TEST(ThemeColors, SchemeFollowsTheSetting) {
    struct Case {
        Theme theme;
        SystemColorScheme system;
        const ThemeColors* expected;
    } cases[] = {
        {Theme::Dark, SystemColorScheme::Light, &DARK},
        {Theme::Dark, SystemColorScheme::None, &DARK},
        {Theme::Light, SystemColorScheme::Dark, &LIGHT},
        {Theme::System, SystemColorScheme::Light, &LIGHT},
        {Theme::System, SystemColorScheme::Dark, &DARK},
        {Theme::System, SystemColorScheme::None, &DARK},
    };
    for (const Case& c : cases) {
        // Addresses are compared, so choose_scheme must return a reference to the global scheme
        // itself, not to an equal copy.
        EXPECT_EQ(&choose_scheme(c.theme, c.system), c.expected)
            << int(c.theme) << " / " << int(c.system);
    }
}

TEST(ThemeStyle, SchemeIsLaidOverTheToolkitPreset) {
    for (const ThemeColors* scheme : {&DARK, &LIGHT}) {
        SCOPED_TRACE(scheme->is_light ? "light" : "dark");
        // A new ImGuiStyle already holds ImGui's dark colours, so it is the light pass that shows
        // build_style laying down the matching preset first.
        ImGuiStyle style;
        build_style(style, *scheme);
        ImGuiStyle preset;
        if (scheme->is_light) {
            ImGui::StyleColorsLight(&preset);
        } else {
            ImGui::StyleColorsDark(&preset);
        }
        const ImVec4* c = style.Colors;
        EXPECT_EQ(u32(c[ImGuiCol_Text]), straight_u32(scheme->text_primary));
        EXPECT_EQ(u32(c[ImGuiCol_WindowBg]), straight_u32(scheme->window_bg));
        EXPECT_EQ(u32(c[ImGuiCol_FrameBg]), straight_u32(scheme->control_bg));
        EXPECT_EQ(u32(c[ImGuiCol_Border]), straight_u32(scheme->control_border));
        EXPECT_EQ(u32(c[ImGuiCol_ButtonHovered]), straight_u32(scheme->hover_wash));
        EXPECT_EQ(u32(c[ImGuiCol_ButtonActive]), straight_u32(scheme->pressed_bg));
        EXPECT_EQ(u32(c[ImGuiCol_TextSelectedBg]), straight_u32(scheme->accent_wash));
        EXPECT_EQ(u32(c[ImGuiCol_CheckMark]), straight_u32(scheme->accent_text));
        EXPECT_EQ(u32(c[ImGuiCol_TableRowBgAlt]), straight_u32(scheme->row_hover_wash));
        // Only alpha matters here: at 0 the scrollbar's background is invisible whatever its
        // colour.
        EXPECT_EQ(c[ImGuiCol_ScrollbarBg].w, 0.0f);
        // A slot the scheme does not speak of keeps the preset of the chosen look.
        EXPECT_EQ(u32(c[ImGuiCol_TitleBg]), u32(preset.Colors[ImGuiCol_TitleBg]));
        // ImGui's presets give the active title bar a colour of its own, so this holds only if
        // build_style overwrites that slot with the inactive one.
        EXPECT_EQ(u32(c[ImGuiCol_TitleBgActive]), u32(c[ImGuiCol_TitleBg]));
        EXPECT_EQ(u32(c[ImGuiCol_PlotHistogram]), u32(preset.Colors[ImGuiCol_PlotHistogram]));
        EXPECT_EQ(style.FrameRounding, 6.0f);
        EXPECT_EQ(style.WindowRounding, 10.0f);
        EXPECT_EQ(style.PopupRounding, 10.0f);
        // The layout spacing goes with the text styles.
        EXPECT_EQ(style.ItemSpacing.x, 8.0f);
        EXPECT_EQ(style.ItemSpacing.y, 6.0f);
        EXPECT_EQ(style.WindowPadding.x, 16.0f);
        EXPECT_EQ(style.ScrollbarSize, 6.0f);
    }
}

TEST(ThemeStyle, RebuildingForgetsTheOtherScheme) {
    // Light after dark must not keep a dark colour in a slot only the dark preset sets.
    ImGuiStyle a, b;
    // Style a goes through both schemes and b only through the light one; any slot build_style
    // left unwritten after the dark pass could differ between them.
    build_style(a, DARK);
    build_style(a, LIGHT);
    build_style(b, LIGHT);
    for (int i = 0; i < ImGuiCol_COUNT; ++i) EXPECT_EQ(u32(a.Colors[i]), u32(b.Colors[i])) << i;
}

TEST(ThemeStyle, TextStyleTableIsComplete) {
    for (size_t i = 0; i < TEXT_STYLES.size(); ++i) {
        // Entry i must carry the style whose enum value is i, so that a position in the table and
        // an enum value mean the same entry.
        EXPECT_EQ(static_cast<size_t>(TEXT_STYLES[i].style), i);
    }
    EXPECT_EQ(text_style_spec(TextStyle::EmptyTitle).size, 22.0f);
    EXPECT_EQ(text_style_spec(TextStyle::EmptyTitle).family, FontFamily::SansSemibold);
    EXPECT_EQ(text_style_spec(TextStyle::SmallText).name, "small");
    // SmallText and Small are separate styles, 12 and 11 points, and are easily mixed up.
    EXPECT_EQ(text_style_spec(TextStyle::SmallText).size, 12.0f);
    EXPECT_EQ(text_style_spec(TextStyle::Small).size, 11.0f);
}

TEST(ThemeStyle, ApplyAppearanceSetsTheContextStyle) {
    // The context has to exist before apply_appearance, since GetStyle() returns the current
    // context's style.
    ImGuiContext* ctx = ImGui::CreateContext();
    UiFonts fonts;
    // The desktop is dark here, yet the explicit Light setting must win.
    const ThemeColors& light = apply_appearance(fonts, static_cast<uint8_t>(Language::En),
                                                Theme::Light, SystemColorScheme::Dark);
    EXPECT_EQ(&light, &LIGHT);
    EXPECT_EQ(u32(ImGui::GetStyle().Colors[ImGuiCol_Text]), IM_COL32(29, 29, 31, 255));
    // System with a dark desktop: the dark scheme and ImGui's dark preset beneath it.
    const ThemeColors& dark = apply_appearance(fonts, static_cast<uint8_t>(Language::En),
                                               Theme::System, SystemColorScheme::Dark);
    EXPECT_EQ(&dark, &DARK);
    EXPECT_EQ(u32(ImGui::GetStyle().Colors[ImGuiCol_Text]), IM_COL32(242, 242, 245, 255));
    ImGuiStyle preset;
    ImGui::StyleColorsDark(&preset);
    // The same context was light a moment ago, so a dark title colour shows that the second call
    // replaced the preset as well as the scheme's own slots.
    EXPECT_EQ(u32(ImGui::GetStyle().Colors[ImGuiCol_TitleBg]),
              u32(preset.Colors[ImGuiCol_TitleBg]));
    ImGui::DestroyContext(ctx);
}

}  // namespace
}  // namespace ivelorn
