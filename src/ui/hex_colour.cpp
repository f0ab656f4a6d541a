#include "ui/hex_colour.h"

#include <cstddef>
#include <cstdint>

namespace ivelorn {
namespace {

// Unicode's white space, in UTF-8. A colour copied from a web page may come with a no-break
// space, one typed through an input method with an ideographic space.
constexpr std::string_view SPACES[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// The bytes of the white space character that `text` begins (or, with `at_end`, ends) with; 0
// when there is none. Every space above begins with a byte that starts a character, so a match
// at either end is a whole character.
size_t space_bytes(std::string_view text, bool at_end) {
    for (std::string_view space : SPACES) {
        if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
    }
    return 0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Rgb> parse_hex_colour(std::string_view text) {
    while (const size_t n = space_bytes(text, false)) text.remove_prefix(n);
    while (const size_t n = space_bytes(text, true)) text.remove_suffix(n);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | uint32_t(d);
    }
    return Rgb{uint8_t(v >> 16), uint8_t((v >> 8) & 255), uint8_t(v & 255)};
}

std::string hex_colour_text(Rgb c) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (const uint8_t v : {c.r, c.g, c.b}) {
        out += DIGITS[v >> 4];
        out += DIGITS[v & 15];
    }
    return out;
}

}  // namespace ivelorn
