/*
 * Picks the interface language from a setting or, when that holds no language, from the system's
 * locale name, and turns a language into its stored and menu names through two tables indexed by
 * the enum's value.
 */
#include "files/language.h"

#include <array>
#include <string>

#include "os/locale.h"

namespace ivelorn {
namespace {

// Both tables must keep the order of Language; a swapped entry still compiles but names the wrong
// language.
constexpr std::array<std::string_view, LANGUAGE_COUNT> VARIANT_NAMES = {
    "En", "Ko", "Ja", "ZhHans", "ZhHant", "De", "Es", "Fr", "It", "Pt"};
constexpr std::array<std::string_view, LANGUAGE_COUNT> DISPLAY_NAMES = {
    "English", "한국어",  "日本語",   "简体中文", "繁體中文",
    "Deutsch", "Español", "Français", "Italiano", "Português (Brasil)"};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// "zh_TW.UTF-8" becomes "zh-tw.utf-8": its primary tag is "zh", and the mark "-tw" then selects
// ZhHant.
Language language_from_locale(std::string_view name) {
    while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
    std::string norm(name);
    for (char& c : norm) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_') c = '-';
    }
    // With no separator the search gives npos and substr keeps the whole name, so a bare "ko"
    // works. The view points into norm, which must stay unchanged while it is used.
    const std::string_view primary = std::string_view(norm).substr(0, norm.find_first_of("-.@"));
    if (primary.size() != 2) return Language::En;
    if (primary == "ko") return Language::Ko;
    if (primary == "ja") return Language::Ja;
    if (primary == "de") return Language::De;
    if (primary == "es") return Language::Es;
    if (primary == "fr") return Language::Fr;
    if (primary == "it") return Language::It;
    if (primary == "pt") return Language::Pt;
    if (primary == "zh") {
        for (std::string_view mark : {"hant", "-tw", "-hk", "-mo"}) {
            if (norm.find(mark) != std::string::npos) return Language::ZhHant;
        }
        return Language::ZhHans;
    }
    return Language::En;
}

Language system_language(uint8_t lang_setting) {
    // Every value from 10 up goes to the locale, so no number outside the enum is cast.
    if (lang_setting < LANGUAGE_COUNT) return static_cast<Language>(lang_setting);
    // "C" and "POSIX" have no two-letter primary tag and so give English.
    return language_from_locale(os::user_locale_name());
}

std::string_view language_variant_name(Language lang) {
    // The remainder keeps the index inside the table: 12 would give entry 2, "Ja".
    return VARIANT_NAMES[static_cast<size_t>(lang) % LANGUAGE_COUNT];
}

std::string_view language_display_name(Language lang) {
    return DISPLAY_NAMES[static_cast<size_t>(lang) % LANGUAGE_COUNT];
}

}  // namespace ivelorn
