/*
 * Exercises text lookup, template filling and label functions under several languages, then checks
 * the translation table itself. Lookups depend on one process-wide language, so a test sets it
 * before calling tr, tr_fmt or a label function, and the fixture restores English afterwards.
 * Whether the lookup map exists is process-wide as well, which is why that check runs in a child
 * process. The table tests read the rows directly and never set a language, so they need no
 * fixture.
 */
#include "ui/i18n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace ivelorn {
namespace {

// current_language is process-wide: every test leaves English behind.
class I18n : public ::testing::Test {
  protected:
    void TearDown() override { set_current_language(Language::En); }
};

// Counts only the bare "{}" pair, so "Couldn't open {}: {}" gives 2 while a numbered "{1}" gives
// 0. The table tests rely on that difference.
size_t count_placeholders(std::string_view text) {
    size_t n = 0;
    // The search resumes two bytes past each hit, so matches cannot overlap and the loop ends at
    // npos.
    for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2))
        ++n;
    return n;
}

// A fresh process (the thread-safe death-test style re-runs the program for this test alone), so
// no earlier test can have built the map already.
TEST(I18nDeathTest, EnglishNeverBuildsTheMap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, and its verdict travels back through the exit status.
    // That is why the checks are folded into one bool: 0 means each text was right and the map was
    // still not built. Comparing data() pointers shows that English hands back the caller's own
    // bytes.
    EXPECT_EXIT(
        {
            set_current_language(Language::En);
            const std::string_view undo = "Undo";
            bool ok = tr(undo).data() == undo.data();
            ok = ok && tr_fmt("Saved {}", "a.ivel") == "Saved a.ivel";
            ok = ok && blend_mode_label(BlendMode::Multiply) == "Multiply";
            // A byte above the last language is treated as English too.
            set_current_language(static_cast<Language>(200));
            ok = ok && tr("Undo") == "Undo";
            std::exit(ok && !translation_map_built() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each template goes through tr first and is then filled, so the translated wording decides where
// an argument lands: German moves the file name in "Saved {}" to the front. In "{1}{}" the
// numbered placeholder takes "b" and the automatic count still starts at 0, giving "ba". For "{{}"
// the first brace is copied and the following pair is filled, giving "{x". The twenty-digit index
// is 2^64, one more than 64 bits can hold, so it stays as text.
TEST_F(I18n, TrFillsTemplates) {
    struct Case {
        Language lang;
        const char* tmpl;
        std::vector<FmtArg> args;
        const char* want;
    } cases[] = {
        {Language::En, "Undo", {}, "Undo"},
        {Language::De, "Saved {}", {"Katze.ivel"}, "Katze.ivel gesichert"},
        {Language::Ko,
         "Couldn't open {}: {}",
         {"a.png", "not an image"},
         "a.png을(를) 열지 못했습니다: not an image"},
        {Language::Fr, "{} · version {}", {"Ivelorn", "1.2"}, "Ivelorn · version 1.2"},
        // Too few arguments: the missing one stays a literal "{}".
        {Language::En, "Couldn't open {}: {}", {"x"}, "Couldn't open x: {}"},
        {Language::De, "Couldn't open {}: {}", {"x"}, "x konnte nicht geöffnet werden: {}"},
        {Language::En, "{} {} {}", {"a"}, "a {} {}"},
        // Numbered placeholders, and the automatic count they leave alone.
        {Language::En, "{1}-{0}", {"a", "b"}, "b-a"},
        {Language::En, "{1}{}", {"a", "b"}, "ba"},
        {Language::En, "{+1}", {"a", "b"}, "b"},
        {Language::En, "{007}", {"a", "b", "c", "d", "e", "f", "g", "h"}, "h"},
        {Language::En, "{2}", {"a", "b"}, "{2}"},
        // Everything else is copied as it stands.
        {Language::En, "{a}", {"x"}, "{a}"},
        {Language::En, "{-1}", {"x", "y"}, "{-1}"},
        {Language::En, "{+}", {"x"}, "{+}"},
        {Language::En, "{++1}", {"x", "y"}, "{++1}"},
        {Language::En, "{1 }", {"x", "y"}, "{1 }"},
        {Language::En, "{18446744073709551616}", {"x"}, "{18446744073709551616}"},
        {Language::En, "open { here", {"x"}, "open { here"},
        {Language::En, "tail{", {"x"}, "tail{"},
        {Language::En, "{{}", {"x"}, "{x"},
        {Language::En, "{{}}", {"x"}, "{x}"},
        {Language::En, "}{}", {"x"}, "}x"},
        {Language::En, "", {"x"}, ""},
    };
    for (const Case& c : cases) {
        set_current_language(c.lang);
        // Arguments are inserted as given, not translated: the Korean case keeps "not an image" in
        // English although that text is itself a key of the table. A caller who wants it
        // translated has to pass it through tr first.
        EXPECT_EQ(fill_template(tr(c.tmpl), c.args), c.want) << c.tmpl;
    }
}

TEST_F(I18n, TrFmtArgumentsInTheirTextForm) {
    set_current_language(Language::Fr);
    EXPECT_EQ(tr_fmt("{} fps", 12), "12 i/s");
    set_current_language(Language::Pt);
    EXPECT_EQ(tr_fmt("{} fps", 24u), "24 qps");
    set_current_language(Language::ZhHans);
    EXPECT_EQ(tr_fmt("Frame {}", size_t{3}), "第 3 帧");
    set_current_language(Language::En);
    // int8_t is a character type in C++, yet it must print as the number -128; a plain char, as in
    // the 'x' case below, prints as the letter.
    EXPECT_EQ(tr_fmt("{} {} {}", -3, std::numeric_limits<uint64_t>::max(), int8_t{-128}),
              "-3 18446744073709551615 -128");
    // Floats print in their shortest form at their own precision: 0.1f gives "0.1", not the longer
    // digits it would show once widened to double. Large values use no exponent, and negative zero
    // keeps its sign.
    EXPECT_EQ(tr_fmt("{} {} {} {}", 2.5, 0.1f, 1e20, -0.0), "2.5 0.1 100000000000000000000 -0");
    // Without an exponent, 1e300 takes 301 digits before the point, so number formatting cannot
    // rely on a small fixed buffer.
    EXPECT_EQ(tr_fmt("{}", 1e300).size(), 301u);
    EXPECT_EQ(tr_fmt("{} {} {}", true, 'x', std::string("name")), "true x name");
    // The path appears without the quotation marks that streaming a std::filesystem::path would
    // add.
    EXPECT_EQ(tr_fmt("Saved {}", std::filesystem::path("/tmp/my drawing.ivel")),
              "Saved /tmp/my drawing.ivel");
    EXPECT_EQ(tr_fmt("{1}-{0}", "a", std::string_view("b")), "b-a");
}

// Lookup is exact: "undo" differs from the interface text by case and "Undo " by a trailing space,
// so neither is translated. File names can therefore pass through tr unharmed.
TEST_F(I18n, NonKeysComeBackUnchangedInEveryLanguage) {
    const std::string_view texts[] = {"holiday sketch.png", "undo", "Undo ", "", "{}"};
    for (int lang = 0; lang < LANGUAGE_COUNT; ++lang) {
        set_current_language(static_cast<Language>(lang));
        for (std::string_view text : texts) {
            // Comparing pointers rather than text proves that the result is a view of the caller's
            // storage, so it lives only as long as the text passed in.
            EXPECT_EQ(tr(text).data(), text.data()) << lang << " " << text;
            EXPECT_EQ(tr(text).size(), text.size());
        }
    }
}

// The numeric value of a Language is also its column in a row. Column 0 holds the English key, so
// the loop starts at 1.
TEST_F(I18n, TrPointsIntoTheTableAndMatchesItsColumn) {
    for (int lang = 1; lang < LANGUAGE_COUNT; ++lang) {
        set_current_language(static_cast<Language>(lang));
        for (const TranslationRow& row : translation_table()) {
            // A copy of the key: the lookup compares bytes, not addresses.
            const std::string key(row[0]);
            const std::string_view got = tr(key);
            // The result must point at the table's cell and not into the local key, so it stays
            // valid after the key is destroyed.
            ASSERT_EQ(got.data(), row[static_cast<size_t>(lang)].data()) << key;
        }
    }
    // The counterpart of the death test: lookups in other languages do build the map.
    EXPECT_TRUE(translation_map_built());
}

TEST(TranslationTable, IsCompleteAndConsistent) {
    const auto table = translation_table();
    ASSERT_EQ(table.size(), TRANSLATION_ROW_COUNT);
    // The literal pins the row count separately from the constant, so adding or removing a row
    // means changing this number too.
    EXPECT_EQ(table.size(), 214u);
    std::set<std::string_view> keys;
    for (const TranslationRow& row : table) {
        EXPECT_TRUE(keys.insert(row[0]).second) << "repeated key " << row[0];
        const size_t want = count_placeholders(row[0]);
        for (std::string_view cell : row) {
            EXPECT_FALSE(cell.empty()) << row[0];
            // A cell with fewer placeholders than its key would drop an argument, and one with
            // more would show a literal "{}" to the user.
            EXPECT_EQ(count_placeholders(cell), want) << row[0] << " -> " << cell;
            // No other braces: no numbered placeholder, no stray "{" or "}".
            std::string rest(cell);
            // Every "{}" is cut out before looking for leftover braces: "{} fps" becomes " fps"
            // and passes, while "{0} fps" would keep both braces and fail.
            size_t at = 0;
            while ((at = rest.find("{}")) != std::string::npos) rest.erase(at, 2);
            EXPECT_EQ(rest.find_first_of("{}"), std::string::npos) << row[0] << " -> " << cell;
        }
    }
    EXPECT_EQ(table.front()[0], "4K");
    EXPECT_EQ(table.back()[0], "The bottom layer stays under every frame.");
    // Writing the bound as i + 1 < size keeps table[i + 1] in range and avoids the unsigned wrap
    // that size - 1 would give on an empty table.
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        if (table[i][0] == "Language") {
            EXPECT_EQ(table[i + 1][0], "Transform");
        }
    }
    EXPECT_TRUE(keys.count("not an image"));
}

TEST(TranslationTable, TemplateRowsAreExact) {
    const TranslationRow want[] = {
        {"Couldn't open {}: {}", "{}을(를) 열지 못했습니다: {}", "{} を開けませんでした：{}",
         "无法打开 {}：{}", "無法開啟 {}：{}", "{} konnte nicht geöffnet werden: {}",
         "No se pudo abrir {}: {}", "Impossible d’ouvrir {} : {}", "Impossibile aprire {}: {}",
         "Não foi possível abrir {}: {}"},
        {"Couldn't autosave: {}", "자동 저장하지 못했습니다: {}", "自動保存できませんでした: {}",
         "无法自动保存：{}", "無法自動儲存：{}", "Automatisches Sichern fehlgeschlagen: {}",
         "No se pudo guardar automáticamente: {}", "Enregistrement automatique impossible : {}",
         "Impossibile salvare automaticamente: {}", "Não foi possível salvar automaticamente: {}"},
        {"Couldn't save the settings: {}", "설정을 저장하지 못했습니다: {}",
         "設定を保存できませんでした: {}", "无法保存设置：{}", "無法儲存設定：{}",
         "Sichern der Einstellungen fehlgeschlagen: {}", "No se pudieron guardar los ajustes: {}",
         "Enregistrement des réglages impossible : {}", "Impossibile salvare le impostazioni: {}",
         "Não foi possível salvar as configurações: {}"},
        {"Couldn't save: {}", "저장하지 못했습니다: {}", "保存できませんでした: {}", "无法保存：{}",
         "無法儲存：{}", "Sichern fehlgeschlagen: {}", "No se pudo guardar: {}",
         "Enregistrement impossible : {}", "Impossibile salvare: {}",
         "Não foi possível salvar: {}"},
        {"Exported {}", "{} 내보냄", "{} を書き出しました", "已导出 {}", "已輸出 {}",
         "{} exportiert", "Exportado {}", "{} exporté", "Esportato {}", "{} exportado"},
        {"Radial {}", "방사형 {}", "放射 {}", "径向 {}", "放射 {}", "Radial {}", "Radial {}",
         "Radiale {}", "Radiale {}", "Radial {}"},
        {"Saved {}", "{} 저장됨", "{} を保存しました", "已保存 {}", "已儲存 {}", "{} gesichert",
         "Guardado {}", "{} enregistré", "Salvato {}", "{} salvo"},
        {"{} · version {}", "{} · 버전 {}", "{} · バージョン {}", "{} · 版本 {}", "{} · 版本 {}",
         "{} · Version {}", "{} · versión {}", "{} · version {}", "{} · versione {}",
         "{} · versão {}"},
        {"Frame {}", "프레임 {}", "フレーム {}", "第 {} 帧", "第 {} 格", "Bild {}", "Fotograma {}",
         "Image {}", "Fotogramma {}", "Quadro {}"},
        {"{} fps", "{} fps", "{} fps", "{} fps", "{} fps", "{} fps", "{} fps", "{} i/s", "{} fps",
         "{} qps"},
    };
    const auto table = translation_table();
    size_t templates = 0;
    for (const TranslationRow& row : table) {
        if (count_placeholders(row[0]) > 0) ++templates;
    }
    // The number of rows with placeholders must equal the list above, so a new template row fails
    // here until its exact translations are added to the list.
    EXPECT_EQ(templates, std::size(want));
    for (const TranslationRow& w : want) {
        // Rows are matched by key, not position, so the list above need not follow the table's
        // order.
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const TranslationRow& row) { return row[0] == w[0]; });
        ASSERT_NE(it, table.end()) << w[0];
        EXPECT_EQ(*it, w) << w[0];
    }
}

TEST_F(I18n, Labels) {
    EXPECT_EQ(blend_mode_label(BlendMode::ColorDodge), "Colour dodge");
    EXPECT_EQ(blend_mode_label(BlendMode::Add), "Add");
    EXPECT_EQ(brush_preset_label("Pencil"), "Pencil");
    EXPECT_EQ(language_menu_name(LANG_SYSTEM), "Use system setting");

    set_current_language(Language::De);
    EXPECT_EQ(brush_preset_label("Pencil"), "Bleistift");
    EXPECT_EQ(brush_preset_label("Technical pen"), "Tuschefüller");
    // Only an exact preset name is translated. A name the user typed, even one that differs from a
    // preset by case or a trailing space, comes back as the same view.
    const std::string_view unchanged[] = {"pencil", "My pencil", "Pencil ", "Undo"};
    for (std::string_view name : unchanged) {
        EXPECT_EQ(brush_preset_label(name).data(), name.data()) << name;
    }
    EXPECT_EQ(blend_mode_label(BlendMode::Multiply), "Multiplizieren");
    // Outside the enum: shown as Normal instead of reading past the labels.
    EXPECT_EQ(blend_mode_label(static_cast<BlendMode>(200)), "Normal");

    set_current_language(Language::Fr);
    EXPECT_EQ(language_menu_name(LANG_SYSTEM), "Utiliser le réglage du système");
    // Languages are listed under their own names whatever the current language is, so users can
    // find theirs in an interface they cannot read. Only the system entry is translated.
    EXPECT_EQ(language_menu_name(static_cast<uint8_t>(Language::Ko)), "한국어");
    EXPECT_EQ(language_menu_name(static_cast<uint8_t>(Language::Fr)), "Français");
}

}  // namespace
}  // namespace ivelorn
