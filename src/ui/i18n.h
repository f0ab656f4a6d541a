// Translated interface texts.
//
// Every visible text is written in English in the code and passed through `tr` when it is shown;
// the English text is the key of its row in the translation table. Texts that carry values go
// through `tr_fmt`, which translates the template and then fills its "{}" placeholders.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/document.h"
#include "files/language.h"

namespace ivelorn {

// The language every translated text follows. Written only on the main thread.
Language current_language();
void set_current_language(Language lang);

// One row of the translation table: the English key, then the nine translations, in Language order.
using TranslationRow = std::array<std::string_view, LANGUAGE_COUNT>;
inline constexpr size_t TRANSLATION_ROW_COUNT = 214;

// The constant table every translation comes from.
std::span<const TranslationRow> translation_table();

// True once the key-to-row map has been built (it never is while only English is shown).
bool translation_map_built();

// The text in current_language: a view of the table's cell, or `text` itself when the language
// is English or the text is not a key. Never allocates.
std::string_view tr(std::string_view text);

// One argument of tr_fmt in its text form: strings and paths as they are, numbers in plain
// decimal, bools as "true"/"false", anything else through its operator<<.
class FmtArg {
  public:
    template <typename T>
    FmtArg(const T& value) {  // implicit: tr_fmt builds its list from any argument
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            external_ = value ? "true" : "false";
        } else if constexpr (std::is_same_v<U, char>) {
            buf_[0] = value;
            set_inline(1);
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            external_ = std::string_view(value);
        } else if constexpr (std::is_same_v<U, std::filesystem::path>) {
            external_ = value.native();
        } else if constexpr (std::is_integral_v<U>) {
            const auto res = std::to_chars(buf_.data(), buf_.data() + buf_.size(), value);
            set_inline(static_cast<size_t>(res.ptr - buf_.data()));
        } else if constexpr (std::is_floating_point_v<U>) {
            if constexpr (std::is_same_v<U, float>) {
                set_float(value);
            } else {
                set_float(static_cast<double>(value));
            }
        } else {
            std::ostringstream out;
            out << value;
            set_owned(std::move(out).str());
        }
    }

    std::string_view text() const {
        if (!owned_.empty()) return owned_;
        if (inline_len_ > 0) return std::string_view(buf_.data(), inline_len_);
        return external_;
    }

  private:
    void set_inline(size_t len) { inline_len_ = static_cast<uint8_t>(len); }
    void set_owned(std::string text) { owned_ = std::move(text); }
    // Shortest round-trip digits, never an exponent.
    void set_float(float value);
    void set_float(double value);

    std::array<char, 32> buf_{};
    uint8_t inline_len_ = 0;
    std::string_view external_;
    std::string owned_;
};

// Fills `pattern` (already translated) with the arguments' texts. The filling rules:
// "{}" takes the next argument, "{N}" (digits, optionally after one "+") takes argument N without
// moving the automatic count, and every other "{" — no closing brace, other text between the
// braces, or an argument that does not exist — is copied literally, as is the rest of its text.
std::string fill_template(std::string_view pattern, std::span<const FmtArg> args);

// `tmpl` translated with tr, then filled with `args`.
template <typename... Args>
std::string tr_fmt(std::string_view tmpl, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return fill_template(tr(tmpl), {});
    } else {
        const std::array<FmtArg, sizeof...(Args)> list = {FmtArg(args)...};
        return fill_template(tr(tmpl), list);
    }
}

// The translated name of a blend mode ("Normal", "Multiply", ... "Colour dodge", ...).
std::string_view blend_mode_label(BlendMode mode);

// A built-in brush preset's name translated; any other name (the user's own, or a renamed
// preset) unchanged.
std::string_view brush_preset_label(std::string_view name);

// The entry of the language menu for a lang setting: the language's own name, or the translated
// "Use system setting" for the system's choice (255).
std::string_view language_menu_name(uint8_t lang_setting);

}  // namespace ivelorn
