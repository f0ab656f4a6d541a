// Font definitions and the glyph atlas, built headless (an ImGui context needs no window or
// renderer to build its atlas).
#include "ui/fonts.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/i18n.h"
#include "ui/repaint.h"
#include "ui/theme.h"

namespace ivelorn {
namespace {

using platform::SystemFont;

// A context of its own per test, so atlases never leak between tests.
class ImGuiContextFixture : public ::testing::Test {
  protected:
    void SetUp() override { ctx_ = ImGui::CreateContext(); }
    void TearDown() override { ImGui::DestroyContext(ctx_); }

  private:
    ImGuiContext* ctx_ = nullptr;
};

const std::vector<std::string>& family(const FontDefinitions& defs, FontFamily f) {
    return defs.families[static_cast<size_t>(f)];
}

// A source whose fonts are the installed ones except those switched off.
SystemFontSource source(bool ui, bool ja, bool zh) {
    SystemFontSource s = installed_system_fonts();
    if (!ui) s.default_ui = [] { return std::optional<SystemFont>(); };
    if (!ja) s.japanese = [] { return std::optional<SystemFont>(); };
    if (!zh) {
        s.simplified_chinese = [] { return std::optional<SystemFont>(); };
        s.traditional_chinese = [] { return std::optional<SystemFont>(); };
    }
    return s;
}

bool has_glyph(ImFont* font, ImWchar c) {
    return font && font->FindGlyphNoFallback(c);
}

// The sum of the glyph's coverage in the atlas.
uint64_t ink_of(const ImFontGlyph* g) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
    const int x0 = int(std::lround(g->U0 * float(w))), x1 = int(std::lround(g->U1 * float(w)));
    const int y0 = int(std::lround(g->V0 * float(h))), y1 = int(std::lround(g->V1 * float(h)));
    uint64_t sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) sum += pixels[size_t(y) * size_t(w) + size_t(x)];
    }
    return sum;
}

TEST(FontDefinitions, FamilyListIsPrimaryThenFallbacksThenDefaults) {
    EXPECT_EQ(font_family_list("geist", {"system-ja", "system-ui"}, {"toolkit-default"}),
              (std::vector<std::string>{"geist", "system-ja", "system-ui", "toolkit-default"}));
    EXPECT_EQ(font_family_list("geist-medium", {}, {}), (std::vector<std::string>{"geist-medium"}));
}

TEST(FontDefinitions, AbsentSystemFontIsSkipped) {
    FontDefinitions defs;
    std::vector<std::string> fallback;
    add_system_font(defs, fallback, "system-ja", std::nullopt, {});
    EXPECT_TRUE(fallback.empty());
    EXPECT_TRUE(defs.font_data.empty());

    static const uint8_t bytes[4] = {1, 2, 3, 4};
    add_system_font(defs, fallback, "system-ja", SystemFont{"X", bytes, 2}, {0x3041, 0x3096, 0});
    ASSERT_EQ(fallback, std::vector<std::string>{"system-ja"});
    const FontData& data = defs.font_data.at("system-ja");
    EXPECT_EQ(data.face_index, 2);
    EXPECT_EQ(data.bytes.data(), bytes);
}

TEST(FontDefinitions, FallbacksFollowTheLanguage) {
    struct Case {
        Language lang;
        std::vector<std::string> fallback;
    } cases[] = {
        {Language::En, {"system-ui"}},
        {Language::Ko, {"system-ui"}},
        {Language::De, {"system-ui"}},
        {Language::Ja, {"system-ja", "system-ui"}},
        {Language::ZhHans, {"system-zh", "system-ui"}},
        {Language::ZhHant, {"system-zh", "system-ui"}},
    };
    const SystemFontSource installed = installed_system_fonts();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lang));
        const FontDefinitions defs = font_definitions(c.lang, installed);
        const std::string dflt(TOOLKIT_DEFAULT_FONT);
        auto expect_family = [&](FontFamily f, const char* primary) {
            std::vector<std::string> want{primary};
            want.insert(want.end(), c.fallback.begin(), c.fallback.end());
            want.push_back(dflt);
            EXPECT_EQ(family(defs, f), want);
        };
        expect_family(FontFamily::Proportional, "geist");
        expect_family(FontFamily::Monospace, "geist");
        expect_family(FontFamily::SansMedium, "geist-medium");
        expect_family(FontFamily::SansSemibold, "geist-semibold");
    }
}

TEST(FontDefinitions, MissingScriptFontLeavesGeistAndTheGeneralFont) {
    const FontDefinitions defs = font_definitions(Language::Ja, source(true, false, true));
    EXPECT_EQ(family(defs, FontFamily::Proportional),
              (std::vector<std::string>{"geist", "system-ui", std::string(TOOLKIT_DEFAULT_FONT)}));
    const FontDefinitions bare = font_definitions(Language::ZhHant, source(false, false, false));
    EXPECT_EQ(family(bare, FontFamily::SansSemibold),
              (std::vector<std::string>{"geist-semibold", std::string(TOOLKIT_DEFAULT_FONT)}));
    EXPECT_FALSE(bare.font_data.contains("system-zh"));
}

TEST(FontDefinitions, EmbeddedFacesCoverTheSubset) {
    size_t count = 0;
    const auto ranges = geist_glyph_ranges();
    for (size_t i = 0; i + 1 < ranges.size() && ranges[i]; i += 2) {
        count += ranges[i + 1] - ranges[i] + 1;
    }
    EXPECT_EQ(count, 362u);
}

using FontAtlas = ImGuiContextFixture;

TEST_F(FontAtlas, LatinLanguageBuildsWithoutAWindow) {
    UiFonts fonts;
    EXPECT_TRUE(set_up_fonts(fonts, Language::En));
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_EQ(fonts.generation, 1u);
    for (const TextStyleSpec& text_style : TEXT_STYLES) {
        ImFont* font = font_for(fonts, text_style.style);
        ASSERT_NE(font, nullptr) << text_style.name;
        EXPECT_EQ(font->FontSize, text_style.size) << text_style.name;
        EXPECT_TRUE(has_glyph(font, U'€'));
        EXPECT_TRUE(has_glyph(font, U'↩'));
    }
    ImFont* body = font_for(fonts, TextStyle::Body);
    EXPECT_EQ(ImGui::GetIO().FontDefault, body);
    // The language menu names every language in its own script, whatever the language.
    EXPECT_TRUE(has_glyph(body, U'한'));
    EXPECT_TRUE(has_glyph(body, U'語'));
    // Hangul beyond those names is baked only for a Korean interface.
    EXPECT_FALSE(has_glyph(body, U'됐'));
}

TEST_F(FontAtlas, MonospaceDrawsLatinInGeistRegular) {
    UiFonts fonts;
    set_up_fonts(fonts, Language::En);
    ImFont* mono = font_for(fonts, FontFamily::Monospace, 12.0f);
    ImFont* prop = font_for(fonts, FontFamily::Proportional, 12.0f);
    ImFont* semibold = font_for(fonts, FontFamily::SansSemibold, 13.0f);
    ASSERT_TRUE(mono && prop && semibold);
    EXPECT_NE(mono, prop);
    // Geist is proportional: a monospace 'i' as narrow as the proportional one is Geist's.
    for (ImWchar c : {U'i', U'W', U'm'}) {
        EXPECT_EQ(mono->FindGlyph(c)->AdvanceX, prop->FindGlyph(c)->AdvanceX) << char(c);
    }
    EXPECT_LT(mono->FindGlyph(U'i')->AdvanceX, mono->FindGlyph(U'W')->AdvanceX);
}

TEST_F(FontAtlas, EastAsianLanguagesBakeTheirScript) {
    struct Case {
        Language lang;
        ImWchar sample;
    } cases[] = {
        {Language::Ko, U'됐'},
        {Language::Ja, U'ぁ'},
        {Language::ZhHans, U'这'},
        {Language::ZhHant, U'這'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lang));
        UiFonts fonts;
        set_up_fonts(fonts, c.lang);
        for (FontFamily f : {FontFamily::Proportional, FontFamily::SansSemibold}) {
            ImFont* font = font_for(fonts, f, 13.0f);
            EXPECT_TRUE(has_glyph(font, c.sample));
            EXPECT_TRUE(has_glyph(font, U'A'));  // still Geist for Latin
        }
    }
}

// The common-character tables of a script miss a few characters of the translations (帧 and 椭
// in Simplified Chinese): every interface text must still draw without a fallback glyph.
TEST_F(FontAtlas, EastAsianLanguagesBakeEveryInterfaceText) {
    for (Language lang : {Language::Ko, Language::Ja, Language::ZhHans, Language::ZhHant}) {
        SCOPED_TRACE(static_cast<int>(lang));
        UiFonts fonts;
        set_up_fonts(fonts, lang);
        ImFont* font = font_for(fonts, FontFamily::Proportional, 13.0f);
        ASSERT_TRUE(font);
        for (const TranslationRow& row : translation_table()) {
            const std::string_view text = row[static_cast<size_t>(lang)];
            for (const char* p = text.data(); p < text.data() + text.size();) {
                unsigned int c = 0;
                p += ImTextCharFromUtf8(&c, p, text.data() + text.size());
                EXPECT_TRUE(has_glyph(font, ImWchar(c))) << row[0] << ": U+" << std::hex << c;
            }
        }
    }
}

// The ink of "Save" and "Cancel" in their translations, as the widgets place a line (its top at
// the box's centre less half the size, which ImGui floors), lies centred in boxes of the heights
// the widgets use, within a pixel, whichever system face carries the script; Latin letters in
// East Asian text share one baseline with them.
TEST_F(FontAtlas, InkSitsCentredInItsBoxInEveryScript) {
    struct Sized {
        FontFamily family;
        float size;
    };
    constexpr Sized FONTS[] = {{FontFamily::SansMedium, 13.0f},
                               {FontFamily::Proportional, 13.0f},
                               {FontFamily::Proportional, 12.0f},
                               {FontFamily::SansSemibold, 15.0f}};
    for (Language lang :
         {Language::En, Language::Ja, Language::Ko, Language::ZhHans, Language::ZhHant}) {
        set_current_language(lang);
        UiFonts fonts;
        set_up_fonts(fonts, lang);
        for (const Sized& f : FONTS) {
            ImFont* font = font_for(fonts, f.family, f.size);
            ASSERT_TRUE(font);
            for (std::string_view text : {tr("Save"), tr("Cancel"), std::string_view("HD")}) {
                float top = 1e9f, bottom = -1e9f;
                for (const char* p = text.data(); p < text.data() + text.size();) {
                    unsigned int c = 0;
                    p += ImTextCharFromUtf8(&c, p, text.data() + text.size());
                    const ImFontGlyph* g = font->FindGlyph(ImWchar(c));
                    ASSERT_TRUE(g);
                    if (!g->Visible) continue;
                    top = std::min(top, g->Y0);
                    bottom = std::max(bottom, g->Y1);
                }
                for (const float box : {28.0f, 26.0f, 22.0f}) {
                    const float line_top = std::floor(box / 2.0f - font->FontSize / 2.0f);
                    EXPECT_LE(std::abs(line_top + (top + bottom) / 2.0f - box / 2.0f), 1.0f)
                        << text << " in " << f.size << " pt, box " << box << ", lang " << int(lang);
                }
            }
            // "HD" among kana: the Latin capitals stand on the baseline of Geist's "H".
            EXPECT_EQ(font->FindGlyph('D')->Y1, font->FindGlyph('H')->Y1);
        }
    }
    set_current_language(Language::En);
}

// "2.0 px" in the small number sizes: the full stop keeps a pixel clear of the digits on either
// side (the face's hinting leaves it none, and "2.0" reads "20").
TEST_F(FontAtlas, FullStopStandsClearOfDigits) {
    UiFonts fonts;
    set_up_fonts(fonts, Language::En);
    for (const float size : {11.0f, 12.0f, 13.0f}) {
        ImFont* font = font_for(fonts, FontFamily::Proportional, size);
        ASSERT_TRUE(font);
        const ImFontGlyph* two = font->FindGlyph('2');
        for (const ImWchar c : {ImWchar('.'), ImWchar(',')}) {
            const ImFontGlyph* stop = font->FindGlyph(c);
            ASSERT_TRUE(stop && two);
            // Drawn after a '2', its ink starts a pixel after the 2's ink ends, and a digit
            // after it starts a pixel after its ink.
            EXPECT_GE(two->AdvanceX + stop->X0, two->X1 + 1.0f) << size;
            EXPECT_GE(stop->AdvanceX, stop->X1 + 1.0f) << size;
            EXPECT_EQ(font->GetCharAdvance(c), stop->AdvanceX);
        }
    }
}

// Headings keep a heavier weight than body text in the East Asian scripts too.
TEST_F(FontAtlas, EastAsianHeadingsAreHeavier) {
    for (Language lang : {Language::Ja, Language::Ko, Language::ZhHans}) {
        UiFonts fonts;
        set_up_fonts(fonts, lang);
        const ImWchar c = lang == Language::Ko ? 0xD55C : 0x56FD;
        const ImFontGlyph* regular = font_for(fonts, FontFamily::Proportional, 13.0f)->FindGlyph(c);
        const ImFontGlyph* semibold =
            font_for(fonts, FontFamily::SansSemibold, 13.0f)->FindGlyph(c);
        ASSERT_TRUE(regular && semibold);
        EXPECT_GT(ink_of(semibold), ink_of(regular)) << int(lang);
    }
}

TEST_F(FontAtlas, ThemeSwitchKeepsTheAtlasLanguageSwitchRebuildsIt) {
    UiFonts fonts;
    const ThemeColors& dark = apply_appearance(fonts, static_cast<uint8_t>(Language::En),
                                               Theme::Dark, platform::SystemColorScheme::Light);
    EXPECT_EQ(&dark, &DARK);
    const uint64_t generation = fonts.generation;
    const unsigned char* pixels = ImGui::GetIO().Fonts->TexPixelsAlpha8;
    ImFont* body = font_for(fonts, TextStyle::Body);

    const ThemeColors& light = apply_appearance(fonts, static_cast<uint8_t>(Language::En),
                                                Theme::Light, platform::SystemColorScheme::Light);
    EXPECT_EQ(&light, &LIGHT);
    EXPECT_EQ(fonts.generation, generation);
    EXPECT_EQ(ImGui::GetIO().Fonts->TexPixelsAlpha8, pixels);
    EXPECT_EQ(font_for(fonts, TextStyle::Body), body);
    EXPECT_FALSE(has_glyph(body, U'ぁ'));

    apply_appearance(fonts, static_cast<uint8_t>(Language::Ja), Theme::Light,
                     platform::SystemColorScheme::Light);
    EXPECT_EQ(fonts.generation, generation + 1);
    EXPECT_TRUE(has_glyph(font_for(fonts, TextStyle::Body), U'ぁ'));
    EXPECT_EQ(family(fonts.current, FontFamily::Proportional)[1], "system-ja");
}

TEST_F(FontAtlas, ChangeDuringAFrameWaitsForTheNextFrame) {
    UiFonts fonts;
    set_up_fonts(fonts, Language::En);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImFont* body = font_for(fonts, TextStyle::Body);
    ui_repaint_request() = {};
    EXPECT_FALSE(set_up_fonts(fonts, Language::Ja));
    // The next frame, which builds the new fonts, comes without waiting for input.
    EXPECT_EQ(ui_repaint_request().within, 0.0);
    ui_repaint_request() = {};
    // The frame still draws with intact fonts.
    EXPECT_EQ(font_for(fonts, TextStyle::Body), body);
    EXPECT_TRUE(has_glyph(body, U'A'));
    ImGui::Text("%s", "Ivelorn");
    ImGui::Render();
    EXPECT_EQ(fonts.generation, 1u);

    EXPECT_TRUE(apply_pending_fonts(fonts));
    EXPECT_EQ(fonts.generation, 2u);
    EXPECT_TRUE(has_glyph(font_for(fonts, TextStyle::Body), U'ぁ'));
    EXPECT_FALSE(apply_pending_fonts(fonts));

    // A new display scale rebuilds the same definitions at the new pixel size.
    fonts.pixels_per_point = 2.0f;
    EXPECT_TRUE(apply_pending_fonts(fonts));
    ImFont* sharp = font_for(fonts, TextStyle::Body);
    EXPECT_EQ(sharp->FontSize, 26.0f);
    EXPECT_EQ(sharp->Scale, 0.5f);
}

// A character no face of a family has is drawn as a stand-in that lies in a place of the atlas
// of its own, so that a frame showing one can be told from a frame showing a real "?"; in the
// Latin-only faces it looks just like "?".
TEST_F(FontAtlas, MissingCharactersHaveAStandInOfTheirOwn) {
    for (const Language lang : {Language::En, Language::Ja}) {
        UiFonts fonts;
        set_up_fonts(fonts, lang);
        for (const BakedFont& b : fonts.baked) {
            SCOPED_TRACE(std::to_string(int(lang)) + " " + std::to_string(b.size));
            const ImFontGlyph* stand_in = b.font->FindGlyph(U'\uE000');  // a private-use mark
            const ImFontGlyph* question = b.font->FindGlyphNoFallback('?');
            ASSERT_TRUE(stand_in && question);
            EXPECT_EQ(stand_in, b.font->FallbackGlyph);
            EXPECT_EQ(stand_in->Codepoint, unsigned(MISSING_GLYPH_STAND_IN));
            EXPECT_NE(stand_in->U0, question->U0);
            if (lang != Language::En) continue;
            EXPECT_EQ(stand_in->AdvanceX, question->AdvanceX);
            EXPECT_EQ(stand_in->X0, question->X0);
            EXPECT_EQ(stand_in->Y1, question->Y1);
            EXPECT_EQ(ink_of(stand_in), ink_of(question));
            EXPECT_GT(ink_of(stand_in), 0u);
        }
    }
}

// A language change during a frame: the atlas does not hold the new language's glyphs until its
// fonts are built before the next frame; the language of the atlas is ready at once.
TEST_F(FontAtlas, ALanguageIsReadyOnceItsFontsAreBuilt) {
    UiFonts fonts;
    EXPECT_TRUE(fonts_ready_for(fonts, Language::En));  // outside a frame: built at once
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    EXPECT_TRUE(fonts_ready_for(fonts, Language::De));  // the same fonts as English
    EXPECT_FALSE(fonts_ready_for(fonts, Language::Ja));
    EXPECT_FALSE(has_glyph(font_for(fonts, TextStyle::Body), U'ぁ'));
    ImGui::Render();
    apply_pending_fonts(fonts);
    ui_repaint_request() = {};
    EXPECT_TRUE(fonts_ready_for(fonts, Language::Ja));
    EXPECT_TRUE(has_glyph(font_for(fonts, TextStyle::Body), U'ぁ'));
}

TEST_F(FontAtlas, UnreadableSystemFontFallsBackToGeist) {
    // Bytes FreeType cannot open must not leave the interface without any text.
    static const uint8_t junk[64] = {};
    SystemFontSource s = source(false, false, false);
    s.default_ui = [] { return std::optional<SystemFont>(SystemFont{"Junk", junk, 0}); };
    UiFonts fonts;
    EXPECT_TRUE(set_up_fonts(fonts, Language::En, s));
    EXPECT_TRUE(has_glyph(font_for(fonts, TextStyle::Body), U'A'));
    EXPECT_FALSE(fonts.in_atlas.font_data.contains("system-ui"));
    // Asked again for the same definitions: nothing to rebuild.
    EXPECT_FALSE(set_up_fonts(fonts, Language::En, s));
}

// What a context's atlas shows: its texture and where each glyph of the body font sits.
struct AtlasLook {
    std::vector<unsigned char> texture;
    int width = 0, height = 0;
    std::vector<float> glyphs;  // x0 y0 x1 y1 advance of every glyph

    friend bool operator==(const AtlasLook&, const AtlasLook&) = default;
};

AtlasLook atlas_look(const UiFonts& fonts) {
    AtlasLook look;
    unsigned char* pixels = nullptr;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &look.width, &look.height);
    look.texture.assign(pixels, pixels + size_t(look.width) * size_t(look.height));
    for (const ImFontGlyph& g : font_for(fonts, TextStyle::Body)->Glyphs) {
        look.glyphs.insert(look.glyphs.end(), {g.X0, g.Y0, g.X1, g.Y1, g.AdvanceX});
    }
    return look;
}

// The start bakes the atlas on a thread while the window opens; the first set-up takes it when it
// was baked for the same language, and the glyphs are those a bake on the spot gives.
TEST(FontsAhead, TheFirstSetUpTakesTheAtlasBakedForItsLanguage) {
    struct Case {
        Language baked_for, set_up;
        bool taken;
    };
    for (const Case& c :
         {Case{Language::Ja, Language::Ja, true}, Case{Language::En, Language::En, true},
          Case{Language::En, Language::Ja, false}}) {
        UiFonts ahead;
        FontsAhead baking = bake_fonts_ahead(c.baked_for);
        wait_for_fonts_ahead(ahead, baking);  // before the context, as the window does
        ASSERT_NE(ahead.ahead, nullptr);
        const ImFontAtlas* baked_atlas = ahead.ahead->atlas;
        ImGuiContext* ctx = ImGui::CreateContext();
        EXPECT_TRUE(set_up_fonts(ahead, c.set_up));
        EXPECT_EQ(ImGui::GetIO().Fonts == baked_atlas, c.taken);
        EXPECT_EQ(ahead.ahead, nullptr);
        EXPECT_EQ(ImGui::GetIO().FontDefault, font_for(ahead, TextStyle::Body));
        const AtlasLook taken = atlas_look(ahead);
        ImGui::DestroyContext(ctx);

        ctx = ImGui::CreateContext();
        UiFonts on_the_spot;
        set_up_fonts(on_the_spot, c.set_up);
        EXPECT_TRUE(atlas_look(on_the_spot) == taken);
        EXPECT_EQ(on_the_spot.in_atlas, ahead.in_atlas);
        ImGui::DestroyContext(ctx);
    }
}

}  // namespace
}  // namespace ivelorn
