#include "ui/hex_colour.h"

#include <cstdint>

namespace ivelorn {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Rgb> parse_hex_colour(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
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
