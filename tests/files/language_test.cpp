/*
 * Checks how a locale name maps to an interface language, and how the saved setting and the
 * environment variables decide which name is used.
 */
#include "files/language.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

TEST(LanguageFromLocale, Table) {
    struct Case {
        const char* locale;
        // A script tag outranks the region, so zh-Hant-CN is traditional. Case, outer blanks and
        // any encoding or @ suffix do not matter, and unsupported or empty names give English.
        Language want;
    } cases[] = {
        {"ko-KR", Language::Ko},
        {"zh-TW", Language::ZhHant},
        {"zh-HK", Language::ZhHant},
        {"zh-MO", Language::ZhHant},
        {"zh-Hant-CN", Language::ZhHant},
        {"zh-CN", Language::ZhHans},
        {"zh-SG", Language::ZhHans},
        {"zh_CN.UTF-8", Language::ZhHans},
        {"zh_TW.UTF-8", Language::ZhHant},
        {"pt-PT", Language::Pt},
        {"es_ES.UTF-8", Language::Es},
        {"de_DE@euro", Language::De},
        {"  JA_jp  ", Language::Ja},
        {"fr", Language::Fr},
        {"it_IT", Language::It},
        {"en-US", Language::En},
        {"fil-PH", Language::En},
        {"", Language::En},
        {"C", Language::En},
        {"POSIX", Language::En},
        {"C.UTF-8", Language::En},
    };
    for (const Case& c : cases) EXPECT_EQ(language_from_locale(c.locale), c.want) << c.locale;
}

TEST(SystemLanguage, SettingWinsAndSystemFollowsEnvironment) {
    EXPECT_EQ(system_language(3), Language::ZhHans);
    // An empty LC_ALL counts as unset, so LC_MESSAGES decides, ahead of LANG.
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(system_language(LANG_SYSTEM), Language::Ko);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(system_language(LANG_SYSTEM), Language::Ja);
    // The environment belongs to the whole process; by the end all three variables are unset.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(system_language(LANG_SYSTEM), Language::De);
    unsetenv("LANG");
    EXPECT_EQ(system_language(LANG_SYSTEM), Language::En);
}

}  // namespace
}  // namespace ivelorn
