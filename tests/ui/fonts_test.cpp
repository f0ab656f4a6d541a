// Font definitions and the glyph atlas, built headless (an ImGui context needs no window or
// renderer to build its atlas).
#include "ui/fonts.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/i18n.h"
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

TEST(FontDefinitions, FamilyListIsPrimaryThenFallbacksThenDefaults) {
    EXPECT_EQ(font_family_list("geist", {"system-ja", "system-ui"}, {"toolkit-default"}),
              (std::vector<std::string>{"geist", "system-ja", "system-ui", "toolkit-default"}));
    EXPECT_EQ(font_family_list("geist-medium", {}, {}), (std::vector<std::string>{"geist-medium"}));
}

TEST(FontDefinitions, AbsentSystemFontIsSkipped) {
    FontDefinitions defs;
    std::vector<std::string> fallback;
    add_system_font(defs, fallback, "system-ja", std::nullopt, 0.25f, {});
    EXPECT_TRUE(fallback.empty());
    EXPECT_TRUE(defs.font_data.empty());

    static const uint8_t bytes[4] = {1, 2, 3, 4};
    add_system_font(defs, fallback, "system-ja", SystemFont{"X", bytes, 2}, 0.25f,
                    {0x3041, 0x3096, 0});
    ASSERT_EQ(fallback, std::vector<std::string>{"system-ja"});
    const FontData& data = defs.font_data.at("system-ja");
    EXPECT_EQ(data.face_index, 2);
    EXPECT_EQ(data.y_offset_factor, 0.25f);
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
    // Only the Japanese face is lowered.
    EXPECT_EQ(font_definitions(Language::Ja, installed).font_data.at("system-ja").y_offset_factor,
              0.25f);
    EXPECT_EQ(font_definitions(Language::Ja, installed).font_data.at("system-ui").y_offset_factor,
              0.0f);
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
    EXPECT_FALSE(set_up_fonts(fonts, Language::Ja));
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

}  // namespace
}  // namespace ivelorn
