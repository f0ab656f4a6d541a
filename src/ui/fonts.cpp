#include "ui/fonts.h"

#include <imgui_freetype.h>
#include <malloc.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include "os/logging.h"
#include "ui/fonts/embedded_fonts.h"
#include "ui/i18n.h"
#include "ui/repaint.h"

namespace ivelorn {
namespace {

// The characters of the subset files (U+0020-007E ... U+25CF).
constexpr ImWchar GEIST_RANGES[] = {
    0x0020, 0x007E, 0x00A0, 0x00AC, 0x00AE, 0x0113, 0x0116, 0x012B, 0x012E, 0x0137, 0x0139, 0x013E,
    0x0141, 0x0148, 0x014A, 0x014D, 0x0150, 0x017E, 0x2013, 0x2014, 0x2018, 0x201A, 0x201C, 0x201E,
    0x2020, 0x2022, 0x2026, 0x2026, 0x2028, 0x2029, 0x2030, 0x2030, 0x2032, 0x2033, 0x2039, 0x203A,
    0x2044, 0x2044, 0x20AC, 0x20AC, 0x2190, 0x2199, 0x219D, 0x219D, 0x21A9, 0x21AA, 0x21B0, 0x21B1,
    0x21B3, 0x21B5, 0x21E4, 0x21E5, 0x21E7, 0x21E7, 0x2212, 0x2212, 0x25B2, 0x25B3, 0x25B6, 0x25B7,
    0x25BC, 0x25BD, 0x25C0, 0x25C1, 0x25CA, 0x25CC, 0x25CF, 0x25CF, 0,
};

#include "ui/fonts/common_cjk_ranges.inc"

// What the general system font adds in every language: the rest of Latin, Greek, Cyrillic and
// general punctuation, and the one mark of the interface Geist lacks ("⇋", shown while the view
// is mirrored).
constexpr ImWchar SYSTEM_UI_RANGES[] = {
    0x0020, 0x00FF, 0x0100, 0x024F, 0x0370, 0x03FF, 0x0400,
    0x04FF, 0x2000, 0x206F, 0x21CB, 0x21CB, 0,
};

// With an East Asian interface: CJK symbols and punctuation, and the full-width forms.
constexpr ImWchar CJK_PUNCTUATION_RANGES[] = {0x3000, 0x303F, 0xFF00, 0xFFEF, 0};

// Hangul compatibility jamo (the syllables are in HANGUL_COMMON_RANGES).
constexpr ImWchar HANGUL_JAMO_RANGES[] = {0x3131, 0x3163, 0};

// The family sizes in the atlas: one per text style. A screen that names another size gets the
// nearest of the family, drawn scaled. ImGui bakes every glyph of every size up front, so each
// size here multiplies the East Asian glyphs in the atlas.
// The widgets add sans-medium 11 and 12 (shortcut chips, the selected segment), sans-semibold 14
// (panel headings) and proportional 12.5 (field labels); their half sizes (proportional 11.5,
// sans-medium 12.5) scale the nearest.
constexpr BakedFont BAKED_SIZES[] = {
    {FontFamily::Proportional, 11.0f, nullptr}, {FontFamily::Proportional, 12.0f, nullptr},
    {FontFamily::Proportional, 12.5f, nullptr}, {FontFamily::Proportional, 13.0f, nullptr},
    {FontFamily::Monospace, 11.0f, nullptr},    {FontFamily::Monospace, 12.0f, nullptr},
    {FontFamily::SansMedium, 11.0f, nullptr},   {FontFamily::SansMedium, 12.0f, nullptr},
    {FontFamily::SansMedium, 13.0f, nullptr},   {FontFamily::SansSemibold, 11.0f, nullptr},
    {FontFamily::SansSemibold, 13.0f, nullptr}, {FontFamily::SansSemibold, 14.0f, nullptr},
    {FontFamily::SansSemibold, 15.0f, nullptr}, {FontFamily::SansSemibold, 22.0f, nullptr},
};

bool is_east_asian(Language lang) {
    return lang == Language::Ko || lang == Language::Ja || lang == Language::ZhHans ||
           lang == Language::ZhHant;
}

std::vector<ImWchar> to_vector(const ImVector<ImWchar>& v) {
    return std::vector<ImWchar>(v.Data, v.Data + v.Size);
}

// The characters of one system font for a language: its script's ranges, every interface text
// of an East Asian language (the common-character tables miss a few of their characters, such
// as 帧), and for the general font also the names of every language in its own script (the
// language menu shows them all).
std::vector<ImWchar> glyph_ranges(std::span<const ImWchar* const> ranges, Language lang,
                                  bool with_language_names) {
    ImFontGlyphRangesBuilder builder;
    for (const ImWchar* r : ranges) builder.AddRanges(r);
    if (is_east_asian(lang)) {
        for (const TranslationRow& row : translation_table()) {
            const std::string_view text = row[static_cast<size_t>(lang)];
            builder.AddText(text.data(), text.data() + text.size());
        }
    }
    if (with_language_names) {
        for (int i = 0; i < LANGUAGE_COUNT; ++i) {
            const std::string_view name = language_display_name(static_cast<Language>(i));
            builder.AddText(name.data(), name.data() + name.size());
        }
    }
    ImVector<ImWchar> out;
    builder.BuildRanges(&out);
    return to_vector(out);
}

FontData embedded(std::span<const uint8_t> bytes) {
    return FontData{bytes, 0,
                    std::vector<ImWchar>(std::begin(GEIST_RANGES), std::end(GEIST_RANGES))};
}

bool is_system_font_name(const std::string& name) {
    return name.starts_with("system-");
}

// Ideographs, kana, Hangul and the full-width forms: drawn in an East Asian face's em box.
bool in_east_asian_em_box(unsigned int c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// The whole pixels that move a glyph's ink centre to the line's centre. A line of an odd height
// centred on a whole pixel starts half a pixel up, which ImGui drops (it floors the text's
// position): the half pixel below the line's centre is the ink's place then.
float centring_shift(const ImFont& font, const ImFontGlyph& g) {
    return std::round(std::ceil(font.FontSize / 2.0f) - (g.Y0 + g.Y1) / 2.0f);
}

// Moves the baked glyphs of one size so that their ink is centred in the line (see fonts.h).
void centre_ink(ImFont& font) {
    const ImFontGlyph* capital = font.FindGlyphNoFallback('H');
    if (!capital) return;
    const float latin = centring_shift(font, *capital);
    float east_asian = latin;
    for (const ImWchar c : {ImWchar(0x56FD), ImWchar(0x570B), ImWchar(0xD55C), ImWchar(0x3042)}) {
        if (const ImFontGlyph* g = font.FindGlyphNoFallback(c)) {
            east_asian = centring_shift(font, *g);
            break;
        }
    }
    for (ImFontGlyph& g : font.Glyphs) {
        const float shift = in_east_asian_em_box(g.Codepoint) ? east_asian : latin;
        g.Y0 += shift;
        g.Y1 += shift;
    }
}

// Geist's hinting narrows the full stop and the comma at the small sizes to their one pixel of
// ink with no space on either side, so that "2.0" reads "20": each gets a pixel clear of its
// neighbours.
void space_small_punctuation(ImFont& font) {
    for (ImFontGlyph& g : font.Glyphs) {
        if (g.Codepoint != '.' && g.Codepoint != ',') continue;
        const float before = std::max(1.0f - g.X0, 0.0f);
        g.X0 += before;
        g.X1 += before;
        g.AdvanceX = std::max(g.AdvanceX, g.X1 + 1.0f);
        if (int(g.Codepoint) < font.IndexAdvanceX.Size) {
            font.IndexAdvanceX[int(g.Codepoint)] = g.AdvanceX;
        }
    }
}

// ImGui draws a character that no font of a family has as the family's "?". So that a frame
// showing one can be told from a frame showing a real "?", the stand-in gets a place of its own
// in the atlas: a copy of "?" there, as the replacement character, which ImGui then takes for its
// fallback (a face that has the replacement character keeps its own).
void give_stand_in_its_own_place(ImFontAtlas& atlas, ImFont& font,
                                 const ImFontAtlasCustomRect& place) {
    const ImFontGlyph* found = font.FindGlyphNoFallback('?');
    unsigned char* pixels = atlas.TexPixelsAlpha8;
    if (!found || !pixels || font.FindGlyphNoFallback(MISSING_GLYPH_STAND_IN)) return;
    const ImFontGlyph q = *found;  // adding a glyph may move the font's glyphs
    const int x0 = int(std::lround(q.U0 * float(atlas.TexWidth)));
    const int y0 = int(std::lround(q.V0 * float(atlas.TexHeight)));
    const int w = int(std::lround((q.U1 - q.U0) * float(atlas.TexWidth)));
    const int h = int(std::lround((q.V1 - q.V0) * float(atlas.TexHeight)));
    if (w > place.Width || h > place.Height) return;
    for (int y = 0; y < h; ++y) {
        std::memcpy(pixels + size_t(place.Y + y) * size_t(atlas.TexWidth) + place.X,
                    pixels + size_t(y0 + y) * size_t(atlas.TexWidth) + x0, size_t(w));
    }
    const ImVec2 uv0(float(place.X) * atlas.TexUvScale.x, float(place.Y) * atlas.TexUvScale.y);
    const ImVec2 uv1(float(place.X + w) * atlas.TexUvScale.x,
                     float(place.Y + h) * atlas.TexUvScale.y);
    font.AddGlyph(nullptr, MISSING_GLYPH_STAND_IN, q.X0, q.Y0, q.X1, q.Y1, uv0.x, uv0.y, uv1.x,
                  uv1.y, q.AdvanceX);
    font.FallbackChar = MISSING_GLYPH_STAND_IN;
    font.BuildLookupTable();
}

// Adds every family size to the atlas and builds it with FreeType. Needs no ImGui context.
bool build_atlas(ImFontAtlas* atlas, const FontDefinitions& defs, float ppp,
                 std::vector<BakedFont>& baked) {
    atlas->Clear();
    atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    baked.clear();
    // Room for each size's stand-in of a missing glyph: a "?" fits in a square of the size.
    std::vector<int> stand_in_places;
    for (const BakedFont& baked_size : BAKED_SIZES) {
        const int side = int(std::ceil(baked_size.size * ppp)) + 2;
        stand_in_places.push_back(atlas->AddCustomRectRegular(side, side));
    }
    for (const BakedFont& baked_size : BAKED_SIZES) {
        ImFont* first = nullptr;
        const auto& names = defs.families[static_cast<size_t>(baked_size.family)];
        for (const std::string& name : names) {
            const auto it = defs.font_data.find(name);
            if (it == defs.font_data.end()) continue;
            const FontData& data = it->second;
            if (data.bytes.size() > static_cast<size_t>(INT_MAX)) continue;
            ImFontConfig cfg;
            cfg.MergeMode = first != nullptr;
            // ImGui copies font data it does not own, for every size (tens of megabytes for a
            // CJK collection). The data is embedded or mapped for the life of the process, so
            // it is handed over as "owned" to skip the copy, and the flag is taken back below so
            // that ImGui never frees it.
            cfg.FontDataOwnedByAtlas = true;
            cfg.FontNo = data.face_index;
            cfg.SizePixels = baked_size.size * ppp;
            // No system face has a semibold weight to match Geist's; FreeType's emboldening
            // comes close.
            if (baked_size.family == FontFamily::SansSemibold && is_system_font_name(name)) {
                cfg.FontBuilderFlags |= ImGuiFreeTypeBuilderFlags_Bold;
            }
            cfg.GlyphRanges = data.glyph_ranges.empty() ? nullptr : data.glyph_ranges.data();
            std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.1f", name.c_str(), baked_size.size);
            ImFont* font = nullptr;
            if (data.bytes.empty()) {
                font = atlas->AddFontDefault(&cfg);  // decompresses into a buffer ImGui owns
            } else {
                font = atlas->AddFontFromMemoryTTF(const_cast<uint8_t*>(data.bytes.data()),
                                                   static_cast<int>(data.bytes.size()),
                                                   cfg.SizePixels, &cfg, cfg.GlyphRanges);
                atlas->ConfigData.back().FontDataOwnedByAtlas = false;
            }
            if (!first) first = font;
        }
        baked.push_back({baked_size.family, baked_size.size, first});
    }
    if (!atlas->Build()) return false;
    for (size_t i = 0; i < baked.size(); ++i) {
        BakedFont& b = baked[i];
        if (!b.font) continue;
        b.font->Scale = 1.0f / ppp;
        give_stand_in_its_own_place(*atlas, *b.font,
                                    *atlas->GetCustomRectByIndex(stand_in_places[i]));
        centre_ink(*b.font);
        space_small_punctuation(*b.font);
    }
    return true;
}

// Builds the atlas from in_atlas. A system font FreeType cannot open fails the whole atlas; then
// it goes on without the system fonts (dropped from in_atlas) rather than with no text at all.
void bake(ImFontAtlas* atlas, FontDefinitions& in_atlas, float ppp, std::vector<BakedFont>& baked) {
    if (build_atlas(atlas, in_atlas, ppp, baked)) return;
    std::erase_if(in_atlas.font_data,
                  [](const auto& entry) { return is_system_font_name(entry.first); });
    for (auto& family : in_atlas.families) std::erase_if(family, is_system_font_name);
    build_atlas(atlas, in_atlas, ppp, baked);
}

const SystemFontSource& installed_fonts() {
    static const SystemFontSource installed = installed_system_fonts();
    return installed;
}

}  // namespace

std::span<const ImWchar> geist_glyph_ranges() {
    return GEIST_RANGES;
}

std::span<const BakedFont> baked_font_sizes() {
    return BAKED_SIZES;
}

SystemFontSource installed_system_fonts() {
    return {
        [] { return platform::default_ui_font(); },
        [] { return platform::japanese_ui_font(); },
        [] { return platform::simplified_chinese_ui_font(); },
        [] { return platform::traditional_chinese_ui_font(); },
    };
}

FontDefinitions toolkit_font_definitions() {
    FontDefinitions defs;
    defs.font_data.emplace(std::string(TOOLKIT_DEFAULT_FONT), FontData{});
    defs.families[static_cast<size_t>(FontFamily::Proportional)] = {
        std::string(TOOLKIT_DEFAULT_FONT)};
    defs.families[static_cast<size_t>(FontFamily::Monospace)] = {std::string(TOOLKIT_DEFAULT_FONT)};
    return defs;
}

void add_system_font(FontDefinitions& defs, std::vector<std::string>& fallback,
                     std::string_view name, const std::optional<platform::SystemFont>& font,
                     std::vector<ImWchar> glyph_ranges) {
    if (!font || font->bytes.empty()) return;
    defs.font_data[std::string(name)] =
        FontData{font->bytes, font->face_index, std::move(glyph_ranges)};
    fallback.emplace_back(name);
}

std::vector<std::string> font_family_list(std::string_view primary,
                                          const std::vector<std::string>& fallback,
                                          const std::vector<std::string>& defaults) {
    std::vector<std::string> out;
    out.reserve(1 + fallback.size() + defaults.size());
    out.emplace_back(primary);
    out.insert(out.end(), fallback.begin(), fallback.end());
    out.insert(out.end(), defaults.begin(), defaults.end());
    return out;
}

FontDefinitions font_definitions(Language lang, const SystemFontSource& system) {
    FontDefinitions defs = toolkit_font_definitions();
    defs.font_data["geist"] = embedded(geist_regular_ttf());
    defs.font_data["geist-medium"] = embedded(geist_medium_ttf());
    defs.font_data["geist-semibold"] = embedded(geist_semibold_ttf());

    // The glyphs each system font brings: its script's common characters (ImGui bakes every
    // glyph up front, so a whole script at every size would make a huge atlas).
    ImFontAtlas tables;  // only for ImGui's static per-script range tables
    std::vector<std::string> fallback;
    switch (lang) {
        case Language::Ja:
            add_system_font(defs, fallback, "system-ja", system.japanese(),
                            glyph_ranges(std::array{tables.GetGlyphRangesJapanese()}, lang, false));
            break;
        case Language::ZhHans:
            add_system_font(defs, fallback, "system-zh", system.simplified_chinese(),
                            glyph_ranges(std::array{tables.GetGlyphRangesChineseSimplifiedCommon()},
                                         lang, false));
            break;
        case Language::ZhHant:
            add_system_font(
                defs, fallback, "system-zh", system.traditional_chinese(),
                glyph_ranges(std::array{CJK_PUNCTUATION_RANGES, TRADITIONAL_CHINESE_COMMON_RANGES},
                             lang, false));
            break;
        default:
            break;
    }
    std::vector<const ImWchar*> ui_ranges = {SYSTEM_UI_RANGES};
    if (is_east_asian(lang)) ui_ranges.push_back(CJK_PUNCTUATION_RANGES);
    if (lang == Language::Ko) {
        ui_ranges.push_back(HANGUL_JAMO_RANGES);
        ui_ranges.push_back(HANGUL_COMMON_RANGES);
    }
    add_system_font(defs, fallback, "system-ui", system.default_ui(),
                    glyph_ranges(ui_ranges, lang, true));

    const std::vector<std::string> proportional =
        defs.families[static_cast<size_t>(FontFamily::Proportional)];
    const std::vector<std::string> monospace =
        defs.families[static_cast<size_t>(FontFamily::Monospace)];
    auto& families = defs.families;
    families[static_cast<size_t>(FontFamily::Proportional)] =
        font_family_list("geist", fallback, proportional);
    families[static_cast<size_t>(FontFamily::SansMedium)] =
        font_family_list("geist-medium", fallback, proportional);
    families[static_cast<size_t>(FontFamily::SansSemibold)] =
        font_family_list("geist-semibold", fallback, proportional);
    families[static_cast<size_t>(FontFamily::Monospace)] =
        font_family_list("geist", fallback, monospace);
    return defs;
}

namespace {

float effective_pixels_per_point(const UiFonts& fonts) {
    const float ppp = fonts.pixels_per_point;
    return ppp > 0.0f && std::isfinite(ppp) ? ppp : 1.0f;
}

// Hands the atlas baked ahead to the context when it was baked for these definitions and scale.
bool take_baked_ahead(UiFonts& fonts, const FontDefinitions& defs, float ppp) {
    const std::unique_ptr<BakedAhead> ahead = std::move(fonts.ahead);
    ImGuiIO& io = ImGui::GetIO();
    // A texture made from the context's atlas would go on showing the old glyphs.
    if (!ahead || !ahead->atlas || io.Fonts->TexID != ImTextureID{}) return false;
    if (ahead->pixels_per_point != ppp || !(ahead->requested == defs)) return false;
    // The context deletes whatever atlas it holds at its end, as it would its own.
    IM_DELETE(io.Fonts);
    io.Fonts = std::exchange(ahead->atlas, nullptr);
    fonts.current = std::move(ahead->requested);
    // Moving the map keeps its nodes, and so the glyph ranges the atlas points to.
    fonts.in_atlas = std::move(ahead->in_atlas);
    fonts.baked = std::move(ahead->baked);
    return true;
}

}  // namespace

BakedAhead::~BakedAhead() {
    if (atlas) IM_DELETE(atlas);
}

FontsAhead bake_fonts_ahead(Language lang) {
    return std::async(std::launch::async, [lang] {
        auto ahead = std::make_unique<BakedAhead>();
        ahead->requested = font_definitions(lang, installed_fonts());
        ahead->in_atlas = ahead->requested;
        ahead->atlas = IM_NEW(ImFontAtlas)();
        bake(ahead->atlas, ahead->in_atlas, ahead->pixels_per_point, ahead->baked);
        // The renderer uploads the atlas as RGBA; the atlas keeps the conversion.
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        ahead->atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
        // FreeType's working memory was freed into this thread's own heap arena, which keeps
        // it unless asked.
        malloc_trim(0);
        return ahead;
    });
}

void wait_for_fonts_ahead(UiFonts& fonts, FontsAhead& ahead) {
    if (!ahead.valid()) return;
    try {
        fonts.ahead = ahead.get();
    } catch (const std::exception& e) {
        // The first set_fonts bakes on the spot instead.
        os::log_target("ivelorn::ui").warn("fonts baked ahead: {}", e.what());
    }
}

bool set_fonts(UiFonts& fonts, FontDefinitions defs) {
    const float ppp = effective_pixels_per_point(fonts);
    if (fonts.generation > 0 && fonts.built_pixels_per_point == ppp && defs == fonts.current) {
        fonts.pending.reset();
        return false;
    }
    // Mid-frame the current fonts are referenced by the frame being built; clearing the atlas
    // now would leave it drawing with freed fonts.
    if (ImGui::GetIO().Fonts->Locked) {
        fonts.pending = std::move(defs);
        // This frame draws with the old glyphs; the next must come without waiting for input.
        ui_repaint_request().ask(0);
        return false;
    }
    fonts.pending.reset();
    const bool ahead = take_baked_ahead(fonts, defs, ppp);
    if (!ahead) {
        fonts.current = std::move(defs);
        fonts.in_atlas = fonts.current;
        bake(ImGui::GetIO().Fonts, fonts.in_atlas, ppp, fonts.baked);
    }
    ImGui::GetIO().FontDefault = font_for(fonts, TextStyle::Body);
    fonts.built_pixels_per_point = ppp;
    ++fonts.generation;
    os::log_target("ivelorn::ui")
        .debug("glyph atlas built (generation {}, {} fonts{})", fonts.generation,
               ImGui::GetIO().Fonts->ConfigData.Size, ahead ? ", baked ahead" : "");
    return true;
}

bool apply_pending_fonts(UiFonts& fonts) {
    if (fonts.pending) {
        FontDefinitions defs = std::move(*fonts.pending);
        fonts.pending.reset();
        return set_fonts(fonts, std::move(defs));
    }
    if (fonts.generation > 0 && fonts.built_pixels_per_point != effective_pixels_per_point(fonts)) {
        return set_fonts(fonts, fonts.current);
    }
    return false;
}

bool set_up_fonts(UiFonts& fonts, Language lang, const SystemFontSource& system) {
    return set_fonts(fonts, font_definitions(lang, system));
}

bool set_up_fonts(UiFonts& fonts, Language lang) {
    return set_up_fonts(fonts, lang, installed_fonts());
}

bool fonts_ready_for(UiFonts& fonts, Language lang) {
    set_up_fonts(fonts, lang);
    return !fonts.pending;
}

ImFont* font_for(const UiFonts& fonts, FontFamily family, float size) {
    ImFont* best = nullptr;
    float best_distance = 0.0f;
    for (const BakedFont& b : fonts.baked) {
        if (b.family != family || !b.font) continue;
        const float d = std::fabs(b.size - size);
        if (!best || d < best_distance) {
            best = b.font;
            best_distance = d;
        }
    }
    return best;
}

ImFont* font_for(const UiFonts& fonts, TextStyle style) {
    const TextStyleSpec& s = text_style_spec(style);
    return font_for(fonts, s.family, s.size);
}

}  // namespace ivelorn
