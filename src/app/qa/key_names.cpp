/*
 * Turns the key names of a script into a key code and an X key symbol. key_from_name tries single
 * letters first, then the table of exact names, then the numbered families through numbered(), and
 * gives nullopt when none fits. shifted_keyval takes that result and works out only the symbol, so
 * the code stays the same with or without Shift. Nothing here keeps state.
 */
#include "app/qa/key_names.h"

#include <array>
#include <utility>

namespace ivelorn {
namespace {

using platform::KeyCode;

struct KeyNameRow {
    std::string_view name;
    KeyCode code;
    uint32_t keyval;
};

// X key symbols of the named keys (keysymdef.h); printable keys use their Latin-1 code.
constexpr std::array<KeyNameRow, 27> NAMED_KEYS{{
    {"Escape", KeyCode::Escape, 0xff1b},
    {"Enter", KeyCode::Enter, 0xff0d},
    {"Space", KeyCode::Space, 0x20},
    {"Tab", KeyCode::Tab, 0xff09},
    {"Backspace", KeyCode::Backspace, 0xff08},
    {"Delete", KeyCode::Delete, 0xffff},
    {"Insert", KeyCode::Insert, 0xff63},
    {"Home", KeyCode::Home, 0xff50},
    {"End", KeyCode::End, 0xff57},
    {"PageUp", KeyCode::PageUp, 0xff55},
    {"PageDown", KeyCode::PageDown, 0xff56},
    {"ArrowLeft", KeyCode::Left, 0xff51},
    {"ArrowUp", KeyCode::Up, 0xff52},
    {"ArrowRight", KeyCode::Right, 0xff53},
    {"ArrowDown", KeyCode::Down, 0xff54},
    {"Minus", KeyCode('-'), '-'},
    {"Plus", KeyCode('+'), '+'},
    {"Equals", KeyCode('='), '='},
    {"OpenBracket", KeyCode('['), '['},
    {"CloseBracket", KeyCode(']'), ']'},
    {"Comma", KeyCode(','), ','},
    {"Period", KeyCode('.'), '.'},
    {"Slash", KeyCode('/'), '/'},
    {"Backslash", KeyCode('\\'), '\\'},
    {"Semicolon", KeyCode(';'), ';'},
    {"Quote", KeyCode('\''), '\''},
    {"Backtick", KeyCode('`'), '`'},
}};

// The symbols of F2 to F12 follow without gaps, so F5 is 0xffbe + 4 = 0xffc2.
constexpr uint32_t KEYSYM_F1 = 0xffbe;

// "F1".."F12" and "Num0".."Num9": a prefix and a small decimal without leading zeros.
std::optional<unsigned> numbered(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // At most two digits keep n below 100, so it cannot overflow; "F05" and a bare prefix such as
    // "Num" are refused here.
    if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) {
        return std::nullopt;
    }
    unsigned n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + unsigned(c - '0');
    }
    return n;
}

}  // namespace

std::optional<NamedKey> key_from_name(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        // Either case gives the upper-case code with the lower-case symbol: "A" and "a" both yield
        // KeyCode('A') and 0x61.
        if (c >= 'A' && c <= 'Z') return NamedKey{KeyCode(c), uint32_t(c - 'A' + 'a')};
        if (c >= 'a' && c <= 'z') return NamedKey{KeyCode(c - 'a' + 'A'), uint32_t(c)};
        return std::nullopt;
    }
    for (const KeyNameRow& row : NAMED_KEYS) {
        if (row.name == name) return NamedKey{row.code, row.keyval};
    }
    if (const auto n = numbered(name, "Num"); n && *n <= 9) {
        return NamedKey{KeyCode('0' + *n), uint32_t('0' + *n)};
    }
    // F0 must be refused, since the - 1 below would give the code before F1.
    if (const auto n = numbered(name, "F"); n && *n >= 1 && *n <= 12) {
        return NamedKey{KeyCode(uint16_t(KeyCode::F1) + *n - 1), KEYSYM_F1 + *n - 1};
    }
    return std::nullopt;
}

uint32_t shifted_keyval(const NamedKey& key) {
    // Only letters change: Num1 keeps '1' and does not become '!'.
    if (key.keyval >= 'a' && key.keyval <= 'z') return key.keyval - 'a' + 'A';
    return key.keyval;
}

}  // namespace ivelorn
