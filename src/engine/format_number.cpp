/*
 * Takes the shortest round-trip digits from std::to_chars in scientific form, splits them from the
 * exponent and lays them out again around the decimal point. Both overloads share one template but
 * keep their own type, because a float widened to double first would need more digits to read
 * back.
 */
#include "engine/format_number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace ivelorn {
namespace {

template <class F>
std::string format_shortest_of(F v, int max_int_digits, int min_exp) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // -0.0 compares equal to 0, so signbit has to tell them apart.
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    std::string out;
    size_t i = 0;
    if (sci[0] == '-') {
        out += '-';
        i = 1;
    }
    const size_t e_at = sci.find('e');
    std::string digits;
    for (size_t k = i; k < e_at; ++k) {
        if (sci[k] != '.') digits += sci[k];
    }
    size_t ep = e_at + 1;
    // std::from_chars accepts a minus sign but not a plus.
    if (sci[ep] == '+') ++ep;
    int exp10 = 0;
    std::from_chars(sci.data() + ep, sci.data() + sci.size(), exp10);
    // 1234.5 arrives as "1.2345e+03": digits 12345, n = 5, kk = 4, k = -1, so the point goes after
    // the fourth digit.
    const int n = static_cast<int>(digits.size());
    const int kk = exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
    const int k = kk - n;      // |v| = digits * 10^k
    if (k >= 0 && kk <= max_int_digits) {
        out += digits;
        out.append(static_cast<size_t>(kk - n), '0');
        out += ".0";
    } else if (kk > 0 && kk <= max_int_digits) {
        out += digits.substr(0, static_cast<size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<size_t>(kk));
    } else if (kk > min_exp && kk <= 0) {
        out += "0.";
        // For 0.00123 kk is -2, which puts two zeros between the point and 123.
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

}  // namespace

std::string format_shortest(float v, int max_int_digits, int min_exp) {
    return format_shortest_of(v, max_int_digits, min_exp);
}
std::string format_shortest(double v, int max_int_digits, int min_exp) {
    return format_shortest_of(v, max_int_digits, min_exp);
}

}  // namespace ivelorn
