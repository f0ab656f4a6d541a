// The named text styles (a font family and a size each, the same in both colour schemes) and the
// spacing of the toolkit's own layout that goes with them.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace ivelorn {

// The four font families; screens ask for text by family and size.
enum class FontFamily : uint8_t {
    Proportional,  // "geist", then the fallbacks
    Monospace,     // also begins with "geist"
    SansMedium,    // "sans-medium": "geist-medium", then the fallbacks
    SansSemibold,  // "sans-semibold": "geist-semibold", then the fallbacks
};
inline constexpr int FONT_FAMILY_COUNT = 4;

enum class TextStyle : uint8_t {
    Heading,       // the toolkit's heading style
    Body,          // the toolkit's body style (the default font)
    Button,        // the toolkit's button style
    Small,         // the toolkit's small style
    Monospace,     // the toolkit's monospace style
    Strong,        // "strong"
    ButtonStrong,  // "button-strong"
    Medium,        // "medium"
    SmallText,     // "small" (12 pt, unlike the toolkit's small style)
    Meta,          // "meta"
    Overline,      // "overline"
    MonoSmall,     // "mono-small"
    EmptyTitle,    // "empty-title"
};
inline constexpr int TEXT_STYLE_COUNT = 13;

struct TextStyleSpec {
    TextStyle style;
    std::string_view name;  // the named styles' names; "" for the toolkit's own five
    FontFamily family;
    float size;  // points
};

// The whole text-style table; any style not listed does not exist.
inline constexpr std::array<TextStyleSpec, TEXT_STYLE_COUNT> TEXT_STYLES = {{
    {TextStyle::Heading, "", FontFamily::SansSemibold, 15.0f},
    {TextStyle::Body, "", FontFamily::Proportional, 13.0f},
    {TextStyle::Button, "", FontFamily::Proportional, 13.0f},
    {TextStyle::Small, "", FontFamily::Proportional, 11.0f},
    {TextStyle::Monospace, "", FontFamily::Monospace, 12.0f},
    {TextStyle::Strong, "strong", FontFamily::SansSemibold, 13.0f},
    {TextStyle::ButtonStrong, "button-strong", FontFamily::SansMedium, 13.0f},
    {TextStyle::Medium, "medium", FontFamily::SansMedium, 13.0f},
    {TextStyle::SmallText, "small", FontFamily::Proportional, 12.0f},
    {TextStyle::Meta, "meta", FontFamily::Proportional, 11.0f},
    {TextStyle::Overline, "overline", FontFamily::SansSemibold, 11.0f},
    {TextStyle::MonoSmall, "mono-small", FontFamily::Monospace, 11.0f},
    {TextStyle::EmptyTitle, "empty-title", FontFamily::SansSemibold, 22.0f},
}};

constexpr const TextStyleSpec& text_style_spec(TextStyle style) {
    return TEXT_STYLES[static_cast<size_t>(style)];
}

// Sets the spacing of the toolkit's layout (items, buttons, windows, indentation, scroll bars);
// everything else of the style stays as it is. The fonts of the styles come from UiFonts.
void install_text_styles(ImGuiStyle& style);

}  // namespace ivelorn
