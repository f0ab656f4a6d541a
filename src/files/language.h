// The interface language and colour-scheme choices, as settings store them.
#pragma once

#include <cstdint>
#include <string_view>

namespace ivelorn {

// Also the column of the translation table.
enum class Language : uint8_t { En, Ko, Ja, ZhHans, ZhHant, De, Es, Fr, It, Pt };
inline constexpr int LANGUAGE_COUNT = 10;
// The lang setting's "no choice": the interface follows the system's language.
inline constexpr uint8_t LANG_SYSTEM = 255;

enum class Theme : uint8_t { Dark, Light, System };

// The language to show for a lang setting (a Language value, or 255 for the system's choice).
Language system_language(uint8_t lang_setting);
// The same rule applied to a given locale name (the system's lookup is a thin layer on this).
Language language_from_locale(std::string_view locale_name);

// The stored name of a language ("En", "Ko", ...), the form settings.json uses.
std::string_view language_variant_name(Language lang);
// The name shown in the language menu, each in its own language ("English", "한국어", ...).
std::string_view language_display_name(Language lang);

}  // namespace ivelorn
