// The interface fonts: the embedded Geist faces with installed fonts behind them for the scripts
// Geist lacks, baked into ImGui's glyph atlas at the sizes the screens use.
//
// Font set-up for the effective language:
//   1. start from the toolkit's default font (kept as the last fallback),
//   2. register the three embedded faces "geist", "geist-medium", "geist-semibold",
//   3. for Ja, ZhHans or ZhHant register that script's system font ("system-ja" or "system-zh"),
//   4. register the general system font "system-ui" (it carries Hangul for Ko),
//   5. make the four families: their Geist face, the fallbacks found, the toolkit's default,
//   6. rebuild the atlas only when these definitions differ from the ones it was built from, so a
//      change of theme alone costs no font work (during a frame the rebuild waits for
//      apply_pending_fonts, before the next frame).
//
// ImGui 1.86 bakes every glyph of every size up front, so each system font brings only its
// script's common characters (kana and the common kanji, the common simplified or traditional
// ideographs, the KS X 1001 Hangul syllables), the characters of the language's interface texts
// and the language names of the language menu.
//
// Where the text sits: ImGui puts every merged face on the first face's baseline, which it
// rounds down by up to a pixel, and an East Asian face draws its ideographs in its own em box,
// whatever face fontconfig found. So once baked, each size's glyphs are moved by whole pixels:
// Geist's capitals centred in the line, and the ideographs, kana and Hangul centred in it by the
// ink of their own face's "国" (or "國", "한", "あ"). A label centred in a box then has its ink
// centred in any language. The system faces of the semibold family are emboldened, so headings
// keep their weight in every script.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/language.h"
#include "platform/font_lookup.h"
#include "ui/text_styles.h"

namespace ivelorn {

// A font registered under a name.
struct FontData {
    std::span<const uint8_t> bytes;  // empty for the toolkit's built-in font
    int face_index = 0;
    // The characters baked from this font: pairs of first and last code point, 0-terminated.
    std::vector<ImWchar> glyph_ranges;

    friend bool operator==(const FontData& a, const FontData& b) {
        return a.bytes.data() == b.bytes.data() && a.bytes.size() == b.bytes.size() &&
               a.face_index == b.face_index && a.glyph_ranges == b.glyph_ranges;
    }
};

struct FontDefinitions {
    std::map<std::string, FontData> font_data;
    // Per FontFamily, the font names in order of preference.
    std::array<std::vector<std::string>, FONT_FAMILY_COUNT> families;

    friend bool operator==(const FontDefinitions&, const FontDefinitions&) = default;
};

// What a baked font draws for a character none of its faces has: a "?" that lies in a place of
// the atlas of its own, so that a drawn stand-in can be found (ui/text_overruns.h).
inline constexpr ImWchar MISSING_GLYPH_STAND_IN = 0xFFFD;

// The name of ImGui's built-in font in the definitions.
inline constexpr std::string_view TOOLKIT_DEFAULT_FONT = "toolkit-default";

// Where the system fonts come from; each is asked only when the language needs it.
struct SystemFontSource {
    std::function<std::optional<platform::SystemFont>()> default_ui;
    std::function<std::optional<platform::SystemFont>()> japanese;
    std::function<std::optional<platform::SystemFont>()> simplified_chinese;
    std::function<std::optional<platform::SystemFont>()> traditional_chinese;
};

// The fonts installed on this system, each looked up once per process.
SystemFontSource installed_system_fonts();

// The toolkit's default definitions: its built-in font in the proportional and monospace lists.
FontDefinitions toolkit_font_definitions();

// Registers the font under the name and appends the name to the fallback list; does nothing when
// the font is absent.
void add_system_font(FontDefinitions& defs, std::vector<std::string>& fallback,
                     std::string_view name, const std::optional<platform::SystemFont>& font,
                     std::vector<ImWchar> glyph_ranges);

// The primary name, then the fallback names, then the default names.
std::vector<std::string> font_family_list(std::string_view primary,
                                          const std::vector<std::string>& fallback,
                                          const std::vector<std::string>& defaults);

// The definitions for the effective language (steps 1-5 above).
FontDefinitions font_definitions(Language lang, const SystemFontSource& system);

// The characters baked for the embedded faces (the 362 of the subset files).
std::span<const ImWchar> geist_glyph_ranges();

// One family at one size in the atlas.
struct BakedFont {
    FontFamily family;
    float size;  // points
    ImFont* font;
};

// An atlas baked on a thread of its own while the window and its OpenGL context are made, the
// two longest waits of a start. Owns the atlas until set_fonts takes it.
struct BakedAhead {
    FontDefinitions requested;  // what it was baked for
    FontDefinitions in_atlas;   // the same, less any font that failed; the atlas points into it
    float pixels_per_point = 1.0f;
    ImFontAtlas* atlas = nullptr;  // made with ImGui's allocator, as a context's own atlas is
    std::vector<BakedFont> baked;

    BakedAhead() = default;
    BakedAhead(const BakedAhead&) = delete;
    BakedAhead& operator=(const BakedAhead&) = delete;
    ~BakedAhead();
};

using FontsAhead = std::future<std::unique_ptr<BakedAhead>>;

// The fonts of one ImGui context: what its atlas was built from and where each size landed.
struct UiFonts {
    FontDefinitions current;   // the definitions last handed over
    FontDefinitions in_atlas;  // what the atlas holds (current, less any font that failed)
    float built_pixels_per_point = 0.0f;
    // Display scale the glyphs are rasterised for; set by the window shell before the set-up.
    float pixels_per_point = 1.0f;
    // Counts atlas builds; the renderer uploads the atlas texture again when it changes.
    uint64_t generation = 0;
    std::vector<BakedFont> baked;
    // Definitions handed over during a frame, when ImGui's atlas may not change; built by
    // apply_pending_fonts before the next frame.
    std::optional<FontDefinitions> pending;
    // An atlas baked ahead for the first set_fonts; dropped by it whether used or not.
    std::unique_ptr<BakedAhead> ahead;
};

// The family sizes baked into the atlas: one per text style; other sizes scale the nearest.
std::span<const BakedFont> baked_font_sizes();

// Starts baking the atlas of the language's fonts at the unscaled display scale, on a thread of
// its own: it needs no ImGui context.
FontsAhead bake_fonts_ahead(Language lang);

// Waits for the atlas baked ahead and keeps it for the next set_fonts, which takes it instead of
// baking when it was baked for the same definitions and display scale. Call it before the ImGui
// context exists: the bake allocates through ImGui, which counts allocations in the current
// context without a lock.
void wait_for_fonts_ahead(UiFonts& fonts, FontsAhead& ahead);

// Hands the definitions to the current ImGui context; rebuilds the atlas only when they (or the
// display scale) changed. Returns whether it rebuilt. Between NewFrame and Render the atlas is in
// use, so there the new definitions wait in `pending` instead.
bool set_fonts(UiFonts& fonts, FontDefinitions defs);

// Builds what waits in `pending`, or rebuilds for a new pixels_per_point. The window calls it
// before each NewFrame; when it returns true the renderer must upload the atlas texture again.
bool apply_pending_fonts(UiFonts& fonts);

// Font set-up for the effective language, with the installed system fonts.
bool set_up_fonts(UiFonts& fonts, Language lang);
bool set_up_fonts(UiFonts& fonts, Language lang, const SystemFontSource& system);

// Whether the atlas holds the fonts of the language. When it does not, they are set up: built at
// once outside a frame; during one they wait for the next, and the frame must go on drawing text
// whose glyphs the atlas has (the language it was drawing).
bool fonts_ready_for(UiFonts& fonts, Language lang);

// The baked font of the family closest to the size (draw it at the exact size with
// ImDrawList::AddText); null before the first set-up.
ImFont* font_for(const UiFonts& fonts, FontFamily family, float size);
ImFont* font_for(const UiFonts& fonts, TextStyle style);

}  // namespace ivelorn
