/*
 * Cuts a QA command at its first colon and reads the argument text as numbers, words or trimmed
 * pieces. The returned string views point into the caller's text and own nothing, so that text
 * must outlive them. Unreadable input comes back as an empty optional or is skipped, never thrown.
 */
#include "app/qa/arguments.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace ivelorn {

QaCommandParts split_qa_command(std::string_view command) {
    const size_t colon = command.find(':');
    if (colon == std::string_view::npos) return {command, {}};
    // Later colons stay in the arguments: "open:a:b" gives "open" and "a:b".
    return {command.substr(0, colon), command.substr(colon + 1)};
}

std::optional<float> qa_number(std::string_view text) {
    // from_chars takes no leading "+"; a second sign after it stays an error.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Refuses trailing text such as "12px", and text with no number at all, where `end` stays at
    // `first`.
    if (end != last) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: too large is refused, too small is a signed zero.
        double d = 0.0;
        // The float parse does not say which end of the range was passed, so a double decides:
        // "1e50" is refused, "-1e-50" becomes -0.
        const auto [dend, dec] = std::from_chars(first, last, d, std::chars_format::general);
        if (dend != last || dec != std::errc() || !(std::fabs(d) < 1.0)) return std::nullopt;
        return std::signbit(d) ? -0.0f : 0.0f;
    }
    // from_chars accepts "inf" and "nan" without an error, hence the finite check.
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string_view qa_trim(std::string_view text) {
    constexpr std::string_view ws = " \t\r\n\f\v";
    const size_t a = text.find_first_not_of(ws);
    if (a == std::string_view::npos) return {};
    return text.substr(a, text.find_last_not_of(ws) - a + 1);
}

// Skipped pieces leave no gap, so later numbers move down: "rect,3,,4" gives {3, 4}. After a
// trailing comma `pos` equals the size, which substr allows; that empty piece is skipped too.
std::vector<float> qa_numbers(std::string_view args) {
    std::vector<float> out;
    size_t pos = 0;
    for (;;) {
        const size_t comma = args.find(',', pos);
        const std::string_view piece = args.substr(
            pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        if (const std::optional<float> v = qa_number(qa_trim(piece))) out.push_back(*v);
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return out;
}

float qa_number_or(const std::vector<float>& numbers, size_t index, float fallback) {
    return index < numbers.size() ? numbers[index] : fallback;
}

std::optional<uint64_t> qa_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, as unsigned arithmetic would wrap silently. With
        // 1844674407370955161 read so far, a next digit 5 gives exactly the u64 maximum and
        // passes; a 6 lowers the bound by one and is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string_view qa_first_word(std::string_view args) {
    return args.substr(0, args.find(','));
}

std::optional<std::string_view> qa_after_first_comma(std::string_view args) {
    const size_t comma = args.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // A comma at the very end gives an empty text, which callers can tell from none.
    return args.substr(comma + 1);
}

}  // namespace ivelorn
