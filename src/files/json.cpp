/*
 * Reads JSON as a pull parser and writes it as indented text, without building a tree in either
 * direction. The reader moves one cursor, pos_, over the text and keeps one flag per open
 * container in first_. Callers open a container, alternate next_key and object_colon, or
 * next_element, with value reads, and close it with the matching end call. Failures come back as
 * errors carrying a line and column, and the cursor is not rewound after them. The variant
 * functions build enum reading on those calls, while the writer appends to out_ and works out
 * commas and indentation from levels_ and after_key_.
 */
#include "files/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/format_number.h"
#include "files/file_extension.h"
#include "files/lossy_text.h"

namespace ivelorn {

namespace {

// Takes an int rather than a char, so that the -1 for end of text can be tested like a byte and
// simply fails.
bool is_ws(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// False for the -1 that next_byte gives at the end of the text, which is what stops the digit
// loops in parse_number there.
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// A found string as the error messages show it: quoted, with quotes, backslashes and control
// characters escaped.
std::string debug_quoted(std::string_view s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// Gives the phrase that error messages put after "invalid type:" or "invalid value:", for example
// integer `-5`. Which of u, i and f is read depends on kind, since parse_number fills in only the
// one that matches.
std::string describe_number(const JsonNumber& n) {
    switch (n.kind) {
        case JsonNumber::Kind::Unsigned:
            return "integer `" + std::to_string(n.u) + "`";
        case JsonNumber::Kind::Negative:
            return "integer `" + std::to_string(n.i) + "`";
        case JsonNumber::Kind::Float:
            break;
    }
    return "floating point `" + format_f64(n.f) + "`";
}

// The decimal magnitude of a number's text, roughly: positive when it is at least about 1.
// Only used to tell overflow from underflow when a conversion goes out of range.
bool text_is_large(std::string_view t) {
    // Reads t[0] without a length check, so the text must not be empty; parse_number passes at
    // least one digit.
    size_t i = t[0] == '-' ? 1 : 0;
    long long int_digits = 0;
    long long frac_zeros = 0;
    bool seen_nonzero = false;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        if (t[i] != '0') seen_nonzero = true;
        // Leading zeros are not counted, so 007 would count one digit and 0 counts none.
        if (seen_nonzero) ++int_digits;
    }
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && is_digit(t[i]); ++i) {
            if (!seen_nonzero && t[i] == '0') ++frac_zeros;
            if (t[i] != '0') seen_nonzero = true;
        }
    }
    long long e = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
        for (; i < t.size() && is_digit(t[i]); ++i) {
            // The cap keeps a very long exponent from overflowing the sum, and is still far larger
            // than the range of a float or double.
            e = std::min<long long>(e * 10 + (t[i] - '0'), 1'000'000'000);
        }
        if (neg) e = -e;
    }
    // Estimates the decimal exponent. 1e400 has one integer digit, so 400 + 1 = 401 and it is
    // large; 0.001e-400 has two zeros after the point, so -400 - 2 = -402 and it is small.
    const long long mag = int_digits > 0 ? e + int_digits : e - frac_zeros;
    return mag > 0;
}

// Converts number text to F without ever failing on range: a magnitude too big becomes the largest
// finite value and one too small becomes zero, both keeping the sign. As a float, 1e39 gives the
// float maximum and -1e-99 gives -0.0.
template <class F>
F parse_saturating(std::string_view t) {
    F v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars reports overflow and underflow with the same code and leaves v unchanged, so the
    // direction has to be worked out from the text.
    if (res.ec == std::errc::result_out_of_range) {
        const bool neg = t[0] == '-';
        v = text_is_large(t) ? std::numeric_limits<F>::max() : F(0);
        if (neg) v = -v;
    }
    return v;
}

}  // namespace

namespace {

// JSON has no NaN or infinity: NaN is written as 0.0 and an infinity as the largest finite value
// of its sign.
template <class F>
F json_finite(F v) {
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) return std::copysign(std::numeric_limits<F>::max(), v);
    return v;
}

}  // namespace

std::string format_f32(float v) {
    return format_shortest(json_finite(v), 13, -6);
}
std::string format_f64(double v) {
    return format_shortest(json_finite(v), 16, -5);
}

// ---- reader ----

JsonReader::JsonReader(std::string_view text, size_t max_depth)
    : text_(text), max_depth_(max_depth) {}

// Looks at the byte under the cursor without skipping whitespace, as the inside of a number needs.
// The cast to unsigned char keeps byte 0xFF at 255, distinct from the -1 that means end of text.
int JsonReader::next_byte() {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

// Moves the cursor past whitespace for good but does not consume the byte it returns. Callers rely
// on this: after peek, pos_ is exactly at the byte they have just tested, so ++pos_ consumes that
// one.
int JsonReader::peek() {
    while (pos_ < text_.size() && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return next_byte();
}

// Turns a byte index into a position: the line is one more than the newlines before it, and the
// column is the number of bytes since the last newline. Columns therefore count bytes, not
// characters.
Error JsonReader::located(std::string_view message, size_t index) const {
    // error_at_next asks for pos_ + 1, which is past the end when the text has run out; the clamp
    // reports the end instead.
    index = std::min(index, text_.size());
    const size_t nl = text_.substr(0, index).rfind('\n');
    const size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
    const size_t line =
        1 + static_cast<size_t>(std::count(text_.begin(), text_.begin() + line_start, '\n'));
    return Error{std::string(message) + " at line " + std::to_string(line) + " column " +
                     std::to_string(index - line_start),
                 {}};
}

// For a fault in what was already consumed: the column is that of the last byte taken.
Error JsonReader::error_here(std::string_view message) const {
    return located(message, pos_);
}
Error JsonReader::error_at_next(std::string_view message) const {
    return located(message, pos_ + 1);
}

// Consumes the opening bracket and pushes the container's flag, true until its first entry has
// been asked for. The size of first_ is the nesting depth, so with a limit of 2 a third nested
// container is refused; a limit of 0 means none. Each successful call needs one end_object or
// end_array to pop the flag.
Status JsonReader::enter() {
    if (max_depth_ != 0 && first_.size() >= max_depth_) {
        return error_at_next("recursion limit exceeded");
    }
    ++pos_;
    first_.push_back(true);
    return {};
}

// Expects the first letter to be consumed already and matches the remaining ones. What follows the
// word is not examined: in nullx the x is left for the next read to reject.
Status JsonReader::parse_literal(std::string_view rest) {
    for (const char c : rest) {
        if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
        if (text_[pos_++] != c) return error_here("expected ident");
    }
    return {};
}

// Scans by the JSON grammar first and converts afterwards, so the conversions only see well-formed
// text. The cursor must be on the first byte, with whitespace already skipped.
Result<JsonNumber> JsonReader::parse_number() {
    const size_t start = pos_;
    auto bad_number = [&]() -> Error {
        return next_byte() < 0 ? error_at_next("EOF while parsing a value")
                               : error_at_next("invalid number");
    };
    const bool negative = next_byte() == '-';
    if (negative) ++pos_;
    if (next_byte() == '0') {
        ++pos_;
        // A zero may only be followed by a point, an exponent or the end of the number, so 01 is
        // rejected here.
        if (is_digit(next_byte())) return error_at_next("invalid number");
    } else if (is_digit(next_byte())) {
        while (is_digit(next_byte())) ++pos_;
    } else {
        return bad_number();
    }
    bool integer = true;
    if (next_byte() == '.') {
        integer = false;
        ++pos_;
        if (!is_digit(next_byte())) return bad_number();
        while (is_digit(next_byte())) ++pos_;
    }
    if (next_byte() == 'e' || next_byte() == 'E') {
        integer = false;
        ++pos_;
        if (next_byte() == '+' || next_byte() == '-') ++pos_;
        if (!is_digit(next_byte())) return bad_number();
        while (is_digit(next_byte())) ++pos_;
    }
    const std::string_view t = text_.substr(start, pos_ - start);
    JsonNumber n;
    // Converted from the text for every number, integers included, rather than narrowed from the
    // double, which would round twice.
    n.f32 = parse_saturating<float>(t);
    if (integer) {
        // from_chars does not accept a minus sign for an unsigned type, so the magnitude is parsed
        // alone and the sign applied below.
        const std::string_view digits = negative ? t.substr(1) : t;
        uint64_t u = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), u);
        if (res.ec == std::errc{}) {
            if (!negative) {
                n.kind = JsonNumber::Kind::Unsigned;
                n.u = u;
                return n;
            }
            // "-0" is not a negative integer; it reads as the float -0.0.
            if (u != 0 && u <= uint64_t{1} << 63) {
                n.kind = JsonNumber::Kind::Negative;
                // The magnitude 2^63 does not fit in int64_t, so it cannot be cast and then
                // negated like the smaller ones; it maps straight to the minimum.
                n.i = u == uint64_t{1} << 63 ? std::numeric_limits<int64_t>::min()
                                             : -static_cast<int64_t>(u);
                return n;
            }
        }
    }
    // Integers beyond 64 bits are kept as floats, like any number with a fraction or exponent.
    n.kind = JsonNumber::Kind::Float;
    n.f = parse_saturating<double>(t);
    return n;
}

// Starts just after the opening quote and consumes the closing one, returning the text with its
// escapes decoded. Object keys and string values both come through here.
Result<std::string> JsonReader::parse_string_body() {
    std::string out;
    for (;;) {
        if (pos_ >= text_.size()) return error_here("EOF while parsing a string");
        const auto c = static_cast<unsigned char>(text_[pos_++]);
        if (c == '"') break;
        if (c < 0x20) {
            return error_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (pos_ >= text_.size()) return error_here("EOF while parsing a string");
        const char e = text_[pos_++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto hex4 = [&]() -> Result<uint32_t> {
                    // The subtraction cannot wrap, because pos_ never passes the end of the text.
                    // Moving the cursor to the end makes the error point there.
                    if (text_.size() - pos_ < 4) {
                        pos_ = text_.size();
                        return error_here("EOF while parsing a string");
                    }
                    uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        const char h = text_[pos_++];
                        uint32_t d;
                        if (h >= '0' && h <= '9') {
                            d = static_cast<uint32_t>(h - '0');
                        } else if (h >= 'a' && h <= 'f') {
                            d = static_cast<uint32_t>(h - 'a' + 10);
                        } else if (h >= 'A' && h <= 'F') {
                            d = static_cast<uint32_t>(h - 'A' + 10);
                        } else {
                            return error_here("invalid escape");
                        }
                        v = v << 4 | d;
                    }
                    return v;
                };
                auto hi = hex4();
                if (!hi) return hi.error();
                uint32_t cp = *hi;
                // A low surrogate is only valid as the second half of a pair, so it cannot come
                // first.
                if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return error_here("lone leading surrogate in hex escape");
                }
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (text_.size() - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
                        return error_here("unexpected end of hex escape");
                    }
                    pos_ += 2;
                    auto lo = hex4();
                    if (!lo) return lo.error();
                    if (*lo < 0xDC00 || *lo > 0xDFFF) {
                        return error_here("lone leading surrogate in hex escape");
                    }
                    // Each half carries ten bits. For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200
                    // is 0xF600, plus 0x10000 gives U+1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default:
                return error_here("invalid escape");
        }
    }
    // Escapes produce whole characters, so checking the result checks the raw bytes too.
    if (!is_valid_utf8(out)) return error_here("invalid unicode code point");
    return out;
}

// Builds the error for a value of the wrong kind, reading a scalar in full so that the message can
// show it. If that value is itself malformed, its syntax error is returned instead. An array or
// object is only named, and the cursor stays before its bracket.
Error JsonReader::invalid_type(std::string_view expected) {
    const std::string tail = ", expected " + std::string(expected);
    const int c = peek();
    std::string found;
    switch (c) {
        case -1:
            return error_at_next("EOF while parsing a value");
        case 'n':
            ++pos_;
            if (Status s = parse_literal("ull"); !s) return s.error();
            found = "null";
            break;
        case 't':
            ++pos_;
            if (Status s = parse_literal("rue"); !s) return s.error();
            found = "boolean `true`";
            break;
        case 'f':
            ++pos_;
            if (Status s = parse_literal("alse"); !s) return s.error();
            found = "boolean `false`";
            break;
        case '"': {
            ++pos_;
            auto s = parse_string_body();
            if (!s) return s.error();
            found = "string " + debug_quoted(*s);
            break;
        }
        case '[':
            found = "sequence";
            break;
        case '{':
            found = "map";
            break;
        default: {
            if (c != '-' && !is_digit(c)) return error_at_next("expected value");
            auto n = parse_number();
            if (!n) return n.error();
            found = describe_number(*n);
        }
    }
    return error_here("invalid type: " + found + tail);
}

// Separates two failures: an integer that is negative or above max is an invalid value, anything
// else an invalid type. With max 255, 256 gives the first; 3.0 gives the second even though it is
// whole, because parse_number marks it as a float.
Result<uint64_t> JsonReader::read_unsigned(uint64_t max, std::string_view expected) {
    const int c = peek();
    if (c == -1) return error_at_next("EOF while parsing a value");
    if (c != '-' && !is_digit(c)) return invalid_type(expected);
    auto n = parse_number();
    if (!n) return n.error();
    const std::string tail = ", expected " + std::string(expected);
    switch (n->kind) {
        case JsonNumber::Kind::Unsigned:
            if (n->u <= max) return n->u;
            return error_here("invalid value: " + describe_number(*n) + tail);
        case JsonNumber::Kind::Negative:
            return error_here("invalid value: " + describe_number(*n) + tail);
        case JsonNumber::Kind::Float:
            break;
    }
    return error_here("invalid type: " + describe_number(*n) + tail);
}

// Accepts integers as well as fractions, and never fails on range: 1e99 gives the largest finite
// float.
Result<float> JsonReader::read_f32(std::string_view expected) {
    const int c = peek();
    if (c == -1) return error_at_next("EOF while parsing a value");
    if (c != '-' && !is_digit(c)) return invalid_type(expected);
    auto n = parse_number();
    if (!n) return n.error();
    return n->f32;
}

Result<bool> JsonReader::read_bool(std::string_view expected) {
    const int c = peek();
    if (c == -1) return error_at_next("EOF while parsing a value");
    if (c == 't' || c == 'f') {
        ++pos_;
        if (Status s = parse_literal(c == 't' ? "rue" : "alse"); !s) return s.error();
        return c == 't';
    }
    return invalid_type(expected);
}

Result<std::string> JsonReader::read_string(std::string_view expected) {
    const int c = peek();
    if (c == -1) return error_at_next("EOF while parsing a value");
    if (c != '"') return invalid_type(expected);
    ++pos_;
    return parse_string_body();
}

// False means that the next value is not null and is still unread, so the caller can go on to read
// it as something else.
Result<bool> JsonReader::read_null() {
    if (peek() != 'n') return false;
    ++pos_;
    if (Status s = parse_literal("ull"); !s) return s.error();
    return true;
}

// A struct may be written as an object or as an array. The returned shape tells the caller which
// calls must follow: next_key and end_object, or next_element and end_array.
Result<JsonReader::Shape> JsonReader::begin_struct(std::string_view expected) {
    const int c = peek();
    if (c == -1) return error_at_next("EOF while parsing a value");
    if (c != '{' && c != '[') return invalid_type(expected);
    if (Status s = enter(); !s) return s.error();
    return c == '{' ? Shape::Object : Shape::Array;
}

Status JsonReader::begin_array(std::string_view expected) {
    const int c = peek();
    if (c == -1) return error_at_next("EOF while parsing a value");
    if (c != '[') return invalid_type(expected);
    return enter();
}

Status JsonReader::begin_object(std::string_view expected) {
    const int c = peek();
    if (c == -1) return error_at_next("EOF while parsing a value");
    if (c != '{') return invalid_type(expected);
    return enter();
}

// Returns the next key, or an empty optional at the closing brace, which is left for end_object to
// consume. After a key the caller must call object_colon and read the value before asking again.
Result<std::optional<std::string>> JsonReader::next_key() {
    int c = peek();
    if (c == '}') return std::optional<std::string>{};
    if (c == -1) return error_at_next("EOF while parsing an object");
    // The first key takes no comma and each later one needs exactly one. In {,"a":1} the comma is
    // therefore taken for a key and refused below.
    if (first_.back()) {
        first_.back() = false;
    } else if (c == ',') {
        ++pos_;
        c = peek();
    } else {
        return error_at_next("expected `,` or `}`");
    }
    if (c == '"') {
        ++pos_;
        auto k = parse_string_body();
        if (!k) return k.error();
        return std::optional<std::string>(std::move(*k));
    }
    // Only reached after a comma, since a brace without one returned at the top.
    if (c == '}') return error_at_next("trailing comma");
    if (c == -1) return error_at_next("EOF while parsing a value");
    return error_at_next("key must be a string");
}

Status JsonReader::object_colon() {
    const int c = peek();
    if (c == ':') {
        ++pos_;
        return {};
    }
    if (c == -1) return error_at_next("EOF while parsing an object");
    return error_at_next("expected `:`");
}

Status JsonReader::end_object() {
    const int c = peek();
    if (c == '}') {
        ++pos_;
        first_.pop_back();
        return {};
    }
    if (c == ',') return error_at_next("trailing comma");
    if (c == -1) return error_at_next("EOF while parsing an object");
    return error_at_next("trailing characters");
}

// True leaves the cursor at the element, which the caller must read before asking again; false
// leaves the closing bracket for end_array. A comma straight after the opening bracket passes here
// and is refused by the value read.
Result<bool> JsonReader::next_element() {
    int c = peek();
    if (c == ']') return false;
    if (c == -1) return error_at_next("EOF while parsing a list");
    if (first_.back()) {
        first_.back() = false;
    } else if (c == ',') {
        ++pos_;
        c = peek();
    } else {
        return error_at_next("expected `,` or `]`");
    }
    if (c == ']') return error_at_next("trailing comma");
    if (c == -1) return error_at_next("EOF while parsing a value");
    return true;
}

Status JsonReader::end_array() {
    const int c = peek();
    if (c == ']') {
        ++pos_;
        first_.pop_back();
        return {};
    }
    // Callers that read a fixed number of elements arrive here without having seen next_element
    // return false. Looking past the comma tells [1,] from an array with more elements than
    // expected.
    if (c == ',') {
        ++pos_;
        if (peek() == ']') return error_at_next("trailing comma");
        return error_at_next("trailing characters");
    }
    if (c == -1) return error_at_next("EOF while parsing a list");
    return error_at_next("trailing characters");
}

// Consumes one whole value of any kind while still checking its syntax and the depth limit.
// is_object holds only the containers opened by this call, innermost last, alongside the flags
// that enter pushes.
Status JsonReader::skip_value() {
    // Iterative, so that no nesting depth can exhaust the stack.
    std::vector<bool> is_object;
    // True when a value must come next, false when the innermost container has to be asked for its
    // next entry. For {"a":[1]}: the brace opens, key a asks for a value, the bracket opens, 1 is
    // read, next_element ends the array, next_key ends the object, and the empty stack returns.
    bool want_value = true;
    for (;;) {
        if (want_value) {
            want_value = false;
            const int c = peek();
            switch (c) {
                case -1:
                    return error_at_next("EOF while parsing a value");
                case '{':
                case '[':
                    if (Status s = enter(); !s) return s;
                    is_object.push_back(c == '{');
                    break;
                case '"': {
                    ++pos_;
                    auto s = parse_string_body();
                    if (!s) return s.error();
                    break;
                }
                case 't':
                case 'f':
                case 'n': {
                    ++pos_;
                    const std::string_view rest = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
                    if (Status s = parse_literal(rest); !s) return s;
                    break;
                }
                default: {
                    if (c != '-' && !is_digit(c)) return error_at_next("expected value");
                    auto n = parse_number();
                    if (!n) return n.error();
                }
            }
        }
        // Tested after each value, so a plain scalar returns on the first pass and a container
        // once its own closing bracket is consumed.
        if (is_object.empty()) return {};
        if (is_object.back()) {
            auto k = next_key();
            if (!k) return k.error();
            if (*k) {
                if (Status s = object_colon(); !s) return s;
                want_value = true;
            } else {
                if (Status s = end_object(); !s) return s;
                is_object.pop_back();
            }
        } else {
            auto more = next_element();
            if (!more) return more.error();
            if (*more) {
                want_value = true;
            } else {
                if (Status s = end_array(); !s) return s;
                is_object.pop_back();
            }
        }
    }
}

// Call after the outermost value: nothing but whitespace may remain.
Status JsonReader::finish() {
    if (peek() != -1) return error_at_next("trailing characters");
    return {};
}

// Reads an array of exactly count integers, each at most max. With count 3, [1,2] fails with
// "invalid length 2", and a fourth element is refused by end_array.
Result<std::vector<uint64_t>> read_unsigned_array(JsonReader& r, size_t count, uint64_t max,
                                                  std::string_view element,
                                                  std::string_view expected) {
    if (Status s = r.begin_array(expected); !s) return s.error();
    std::vector<uint64_t> values;
    for (size_t i = 0; i < count; ++i) {
        auto more = r.next_element();
        if (!more) return more.error();
        if (!*more) {
            return r.error_here("invalid length " + std::to_string(i) + ", expected " +
                                std::string(expected));
        }
        auto v = r.read_unsigned(max, element);
        if (!v) return v.error();
        values.push_back(*v);
    }
    if (Status s = r.end_array(); !s) return s.error();
    return values;
}

// ---- enumerations ----

std::string unknown_variant_message(std::string_view found,
                                    std::span<const std::string_view> names) {
    std::string msg = "unknown variant `" + std::string(found) + "`, expected ";
    if (names.size() == 1) return msg + "`" + std::string(names[0]) + "`";
    if (names.size() == 2) {
        return msg + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    }
    msg += "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) msg += ", ";
        msg += "`" + std::string(names[i]) + "`";
    }
    return msg;
}

// Accepts "name" or {"name": payload}. In the object form it returns with the cursor after the
// colon, so the caller must read the payload and then call end_variant with the same Variant.
Result<Variant> begin_variant(JsonReader& r, std::span<const std::string_view> names) {
    const int c = r.peek();
    if (c == -1) return r.error_at_next("EOF while parsing a value");
    Variant v;
    if (c == '{') {
        if (Status s = r.begin_object("enum"); !s) return s.error();
        v.object_form = true;
    } else if (c != '"') {
        return r.error_at_next("expected value");
    }
    // Read directly instead of through next_key, since a variant object has exactly one key. An
    // empty object fails here because a brace is not a string.
    auto name = r.read_string("variant identifier");
    if (!name) return name.error();
    const auto it = std::find(names.begin(), names.end(), *name);
    if (it == names.end()) return r.error_here(unknown_variant_message(*name, names));
    // The index is the position in names, so callers depend on the order of that list.
    v.index = static_cast<size_t>(it - names.begin());
    if (v.object_form) {
        if (Status s = r.object_colon(); !s) return s.error();
    }
    return v;
}

// Closes the object form, allowing no second key: a comma after the payload is an error. The
// string form opened nothing, so there is nothing to close.
Status end_variant(JsonReader& r, const Variant& v) {
    if (!v.object_form) return {};
    const int c = r.peek();
    if (c == '}') return r.end_object();
    if (c == -1) return r.error_here("EOF while parsing an object");
    return r.error_here("expected value");
}

// For variants without a payload: both "name" and {"name": null} are accepted, and any other
// payload is a type error.
Result<size_t> read_unit_variant(JsonReader& r, std::span<const std::string_view> names) {
    auto v = begin_variant(r, names);
    if (!v) return v.error();
    if (v->object_form) {
        auto is_null = r.read_null();
        if (!is_null) return is_null.error();
        if (!*is_null) return r.invalid_type("unit");
        if (Status s = end_variant(r, *v); !s) return s.error();
    }
    return v->index;
}

// ---- writer ----

void JsonWriter::newline_indent() {
    out_ += '\n';
    // Two spaces per open level. Callers therefore push or pop a level before or after this call
    // according to where the line belongs.
    out_.append(levels_.size() * 2, ' ');
}

// Runs before every value, containers included. After a key the comma and line break are already
// written, so the value stays on the key's line; at the top level nothing is needed; inside an
// array it writes the separator and starts a new line.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& top = levels_.back();
    if (top.has_items) out_ += ',';
    top.has_items = true;
    newline_indent();
}

void JsonWriter::begin_object() {
    // Must come before the push: the comma and indentation belong to the enclosing level, not to
    // the new one.
    before_value();
    out_ += '{';
    levels_.push_back({true, false});
}

void JsonWriter::begin_array() {
    before_value();
    out_ += '[';
    levels_.push_back({false, false});
}

void JsonWriter::end_object() {
    // Read before the pop discards it. An empty object closes on the same line as {}, and
    // otherwise the pop comes before the line break so that the brace aligns with the line that
    // opened it.
    const bool had = levels_.back().has_items;
    levels_.pop_back();
    if (had) newline_indent();
    out_ += '}';
}

void JsonWriter::end_array() {
    const bool had = levels_.back().has_items;
    levels_.pop_back();
    if (had) newline_indent();
    out_ += ']';
}

// Needs an open object, and must be followed by one value or begin call, which clears after_key_.
// It does the comma and line break itself because before_value skips them after a key.
void JsonWriter::key(std::string_view k) {
    Level& top = levels_.back();
    if (top.has_items) out_ += ',';
    top.has_items = true;
    newline_indent();
    write_string(k);
    out_ += ": ";
    after_key_ = true;
}

void JsonWriter::value_null() {
    before_value();
    out_ += "null";
}

void JsonWriter::value_bool(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void JsonWriter::value_u64(uint64_t v) {
    before_value();
    out_ += std::to_string(v);
}

void JsonWriter::value_f32(float v) {
    before_value();
    // format_f32 replaces NaN and infinities with finite numbers, so the output remains valid
    // JSON.
    out_ += format_f32(v);
}

void JsonWriter::value_string(std::string_view s) {
    before_value();
    write_string(s);
}

void JsonWriter::write_string(std::string_view text) {
    // A string that is not UTF-8 would make the whole file unreadable; keep what can be kept.
    const std::string owned = utf8_lossy(text);
    const std::string_view s = owned;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string esc = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                esc += "\\\"";
                break;
            case '\\':
                esc += "\\\\";
                break;
            case '\b':
                esc += "\\b";
                break;
            case '\t':
                esc += "\\t";
                break;
            case '\n':
                esc += "\\n";
                break;
            case '\f':
                esc += "\\f";
                break;
            case '\r':
                esc += "\\r";
                break;
            default:
                if (c < 0x20) {
                    esc += "\\u00";
                    esc += HEX[c >> 4];
                    esc += HEX[c & 15];
                } else {
                    esc += ch;
                }
        }
    }
    esc += '"';
    out_ += esc;
}

}  // namespace ivelorn
