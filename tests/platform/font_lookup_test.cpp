// System font lookup through fontconfig. The machines that build Ivelorn have fonts-noto-cjk
// (scripts/install-deps), so every East Asian script has a font here.
#include "platform/font_lookup.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

namespace ivelorn::platform {
namespace {


// Whether the face in the mapped bytes has a glyph for the character.
bool has_glyph(const SystemFont& font, char32_t c) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    FT_Face face = nullptr;
    bool found = false;
    if (FT_New_Memory_Face(lib, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()),
                           font.face_index, &face) == 0) {
        found = FT_Get_Char_Index(face, c) != 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return found;
}

TEST(FontLookup, FamilyHasWordSplitsAtSpaces) {
    struct Case {
        const char* family;
        const char* word;
        bool expected;
    } cases[] = {
        {"Noto Sans CJK SC", "SC", true}, {"Noto Sans CJK TC", "SC", false},
        {"SCRIPT Sans", "SC", false},     {"SC", "SC", true},
        {"Noto Sans SCx", "SC", false},   {"", "SC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(family_has_word(c.family, c.word), c.expected) << c.family << " / " << c.word;
    }
}

TEST(FontLookup, FamilyMatchRejectsSubstitutes) {
    // fontconfig answers every query with something; a made-up family must still give none.
    EXPECT_FALSE(match_family("Ivelorn No Such Family 7f3a").has_value());
    const auto face = match_family("Noto Sans CJK KR");
    ASSERT_TRUE(face.has_value());
    EXPECT_FALSE(face->path.empty());
    EXPECT_EQ(face->families.front(), "Noto Sans CJK KR");
}

TEST(FontLookup, EveryEastAsianScriptHasAFont) {
    struct Case {
        const char* name;
        const std::optional<SystemFont>& (*lookup)();
        char32_t sample;
        const char* word;  // expected in the family name, or null
    } cases[] = {
        {"ko (general UI font)", default_ui_font, U'한', nullptr},
        {"ja", japanese_ui_font, U'あ', nullptr},
        {"zh-Hans", simplified_chinese_ui_font, U'这', "SC"},
        {"zh-Hant", traditional_chinese_ui_font, U'這', "TC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SystemFont>& font = c.lookup();
        ASSERT_TRUE(font.has_value());
        EXPECT_FALSE(font->bytes.empty());
        EXPECT_TRUE(has_glyph(*font, c.sample)) << font->family;
        if (c.word) {
            EXPECT_TRUE(family_has_word(font->family, c.word)) << font->family;
        }
        // Computed once: a second call hands out the very same record.
        EXPECT_EQ(&c.lookup(), &font);
    }
}

TEST(FontLookup, GeneralFontPrefersTheKoreanUiFamilies) {
    const auto& font = default_ui_font();
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->family, "Noto Sans CJK KR");
}

TEST(FontLookup, OneFaceIsMappedOnce) {
    const auto face = match_family("Noto Sans CJK JP");
    ASSERT_TRUE(face.has_value());
    const auto a = load_face_bytes(*face);
    const auto b = load_face_bytes(*face);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->bytes.data(), b->bytes.data());
    EXPECT_EQ(a->face_index, face->face_index);
    EXPECT_FALSE(load_face_bytes(FontFace{"/nonexistent/font.ttc", 0, {"Nothing"}}).has_value());
}

TEST(FontLookup, LanguageMatchNeedsCoverage) {
    // No installed font covers a made-up language tag, so no substitute comes back.
    EXPECT_FALSE(match_language("x-ivelorn-none", std::nullopt).has_value());
    const auto ko = match_language("ko", std::nullopt);
    ASSERT_TRUE(ko.has_value());
}

}  // namespace
}  // namespace ivelorn::platform
