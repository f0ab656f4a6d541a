/*
 * Checks JSON reading and writing against exact texts. Float tests format a value and, in the
 * sweep, read it back to compare bit patterns. Syntax tests go through a helper that skips one
 * value and then demands the end of the text, while typed tests call the reader's own methods.
 * Error messages are compared whole, so their wording, line and column are part of what callers
 * may rely on.
 */
#include "files/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace ivelorn {
namespace {

// Reads any value and then expects the end of the text; the error message, or "" when it read.
std::string skim(std::string_view text, size_t max_depth = 128) {
    JsonReader r(text, max_depth);
    Status s = r.skip_value();
    // Skipping stops after one value, so for "[1] x" it is this call that reports the trailing
    // characters.
    if (s) s = r.finish();
    return s ? "" : s.error().message;
}

TEST(JsonFloat, ShortestTextWithFractionOrExponent) {
    struct Case {
        float v;
        const char* text;
    };
    // The neighbouring rows mark where the layout changes: 1e-6 and 1e12 are still written out in
    // full, 1e-7 and 1e13 take an exponent. Whole numbers keep ".0", so a float never looks like
    // an integer. The smallest subnormal needs just one digit, since "1e-45" already rounds back
    // to it.
    const Case cases[] = {
        {1.0f, "1.0"},
        {0.3f, "0.3"},
        {40.0f, "40.0"},
        {0.7f, "0.7"},
        {-2.5f, "-2.5"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1e-6f, "0.000001"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {16777216.0f, "16777216.0"},
        {std::numeric_limits<float>::max(), "3.4028235e38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        // Never written as null, which would make the file unreadable.
        {std::numeric_limits<float>::infinity(), "3.4028235e38"},
        {-std::numeric_limits<float>::infinity(), "-3.4028235e38"},
        {std::numeric_limits<float>::quiet_NaN(), "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_f32(c.v), c.text) << c.text;
}

TEST(JsonFloat, EveryFiniteF32ReadsBackUnchanged) {
    // A strided sweep over all 2^32 bit patterns (the stride is odd, so every exponent and many
    // mantissa patterns of both signs are visited), plus the neighbours of powers of ten.
    size_t checked = 0;
    // A failed ASSERT inside the lambda leaves only the lambda, so the sweep goes on with the next
    // pattern.
    auto check = [&](uint32_t bits) {
        const float v = std::bit_cast<float>(bits);
        if (!std::isfinite(v)) return;
        const std::string text = format_f32(v);
        ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
        JsonReader r(text);
        auto back = r.read_f32();
        ASSERT_TRUE(back.ok()) << text;
        // Comparing bits instead of values tells -0.0 from 0.0, which compare equal as floats.
        ASSERT_EQ(std::bit_cast<uint32_t>(*back), bits) << text;
        ++checked;
    };
    // The counter is 64 bits wide because a 32-bit one would wrap past 0xFFFFFFFF and never end
    // the loop.
    for (uint64_t bits = 0; bits <= 0xFFFF'FFFFu; bits += 1021) check(static_cast<uint32_t>(bits));
    for (int e = -45; e <= 38; ++e) {
        const uint32_t p = std::bit_cast<uint32_t>(std::pow(10.0f, static_cast<float>(e)));
        // Covers p - 4 to p + 3. For the tiniest powers p is below 4 and the unsigned subtraction
        // wraps to patterns near 0xFFFFFFFF, which are NaNs and get skipped.
        for (uint32_t d = 0; d < 8; ++d) check(p - 4 + d);
    }
    // Guards against a sweep that skips too much: the stride gives about 4.2 million patterns, of
    // which 1 in 256 is not finite.
    EXPECT_GT(checked, 4'000'000u);
}

TEST(JsonFloat, OutOfRangeNumbersSaturate) {
    struct Case {
        const char* text;
        float v;
    };
    // Too large a number becomes the largest float of its sign and too small a one becomes zero,
    // even when the exponent is beyond a double's range. Integers are accepted as floats; 16777217
    // is 2^24 + 1, halfway between two floats, and rounds to the even 16777216.
    const Case cases[] = {
        {"1e39", std::numeric_limits<float>::max()},
        {"-1e39", -std::numeric_limits<float>::max()},
        {"1e400", std::numeric_limits<float>::max()},
        {"-123456789e999999999999", -std::numeric_limits<float>::max()},
        {"1e-50", 0.0f},
        {"0.0000000000000000000000000000000000000000000000000000001", 0.0f},
        {"24", 24.0f},
        {"16777217", 16777216.0f},
    };
    for (const Case& c : cases) {
        JsonReader r(c.text);
        auto v = r.read_f32();
        ASSERT_TRUE(v.ok()) << c.text;
        EXPECT_EQ(*v, c.v) << c.text;
    }
}

TEST(JsonReader, SyntaxErrorsCarryTheirPosition) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Columns count the bytes taken on the current line, so an empty text fails at column 0 and
    // three blanks at column 3, and a newline starts the count again. A comma before a closing
    // bracket is reported at the bracket: "[1,]" gives column 4. A byte order mark is not skipped
    // but refused as a value.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"\n\n  x", "expected value at line 3 column 3"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1: 2}", "key must be a string at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\x01\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
         "column 3"},
        {"\"\\q\"", "invalid escape at line 1 column 3"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 7"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-x", "invalid number at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {std::string(129, '['), "recursion limit exceeded at line 1 column 129"},
    };
    for (const Case& c : cases) EXPECT_EQ(skim(c.text), c.message) << c.text;
}

TEST(JsonReader, NestingLimit) {
    // Exactly 128 levels are still accepted; the 129th bracket is what fails in the syntax table.
    const std::string deep128 = std::string(128, '[') + std::string(128, ']');
    EXPECT_EQ(skim(deep128), "");
    // Without a limit, skipping takes any depth without recursing.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(skim(deep, 0), "");
}

TEST(JsonReader, WellFormedValuesAreSkippedWhole) {
    // Blanks before and after the value are allowed, so the final check for the end of the text
    // must pass over them.
    EXPECT_EQ(skim(R"( {"a": [1, -2.5e-3, true, false, null, "x\"\u00e9\ud83d\ude00"], "b": {}} )"),
              "");
    EXPECT_EQ(skim("[]"), "");
}

TEST(JsonReader, StringEscapesDecode) {
    // The raw literal hands the backslashes to the reader untouched. The two surrogates join into
    // one code point, 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, stored as four UTF-8 bytes.
    JsonReader r(R"("a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00")");
    auto s = r.read_string();
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_EQ(*s, "a\"b\\c/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonReader, TypedValueErrors) {
    struct Case {
        const char* text;
        uint64_t max;
        const char* expected;
        const char* message;
    };
    // Scalars are reported after they are read, so "256" fails at column 3, but arrays and objects
    // before their bracket is taken: "[1]" at column 0. A fraction or exponent makes a number
    // floating point even if its value is whole, so "1e2" is refused and quoted as 100.0.
    const Case cases[] = {
        {"100.0", 0xFFFFFFFF, "u32",
         "invalid type: floating point `100.0`, expected u32 at line 1 column 5"},
        {"-5", 0xFFFFFFFF, "u32", "invalid value: integer `-5`, expected u32 at line 1 column 2"},
        {"4294967296", 0xFFFFFFFF, "u32",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        {"256", 255, "u8", "invalid value: integer `256`, expected u8 at line 1 column 3"},
        {"1e2", 255, "u8", "invalid type: floating point `100.0`, expected u8 at line 1 column 3"},
        {" null", 255, "u8", "invalid type: null, expected u8 at line 1 column 5"},
        {"true", 255, "u8", "invalid type: boolean `true`, expected u8 at line 1 column 4"},
        {"\"a\\\"b\"", 255, "u8",
         "invalid type: string \"a\\\"b\", expected u8 at line 1 column 6"},
        {"[1]", 255, "u8", "invalid type: sequence, expected u8 at line 1 column 0"},
        {" {}", 255, "u8", "invalid type: map, expected u8 at line 1 column 1"},
    };
    for (const Case& c : cases) {
        JsonReader r(c.text);
        auto v = r.read_unsigned(c.max, c.expected);
        ASSERT_FALSE(v.ok()) << c.text;
        EXPECT_EQ(v.error().message, c.message);
    }
    // The largest 64-bit value must come back exactly; a detour through a double would round it.
    JsonReader big("18446744073709551615");
    EXPECT_EQ(*big.read_unsigned(~uint64_t{0}, "u64"), ~uint64_t{0});
}

TEST(JsonWriter, PrettyLayout) {
    JsonWriter w;
    // The calls carry no layout: commas, line breaks and indentation come from the writer, and
    // each key is followed by exactly one value or container.
    w.begin_object();
    w.key("a");
    w.value_u64(1);
    w.key("empty");
    w.begin_array();
    w.end_array();
    w.key("list");
    w.begin_array();
    w.value_bool(true);
    w.begin_object();
    w.key("k\"\\");
    w.value_string("\b\t\n\f\r\x01\x1f\x7f\xC3\xA9/");
    w.end_object();
    w.value_null();
    w.end_array();
    w.key("obj");
    w.begin_object();
    w.end_object();
    w.key("f");
    w.value_f32(0.5f);
    w.end_object();
    EXPECT_EQ(w.text(),
              "{\n"
              "  \"a\": 1,\n"
              "  \"empty\": [],\n"
              "  \"list\": [\n"
              "    true,\n"
              "    {\n"
              "      \"k\\\"\\\\\": \"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xC3\xA9/\"\n"
              "    },\n"
              "    null\n"
              "  ],\n"
              "  \"obj\": {},\n"
              "  \"f\": 0.5\n"
              "}");
}

TEST(JsonWriter, TextThatIsNotUtf8IsRepairedNotLeftUnreadable) {
    JsonWriter w;
    // The literal is split because a hex escape takes every hex digit that follows, so the "b"
    // would become part of it. 0xFF can start no sequence and the final 0xC3 lacks its second
    // byte; each becomes one U+FFFD.
    w.value_string(
        "a\xFF"
        "b\xC3");
    EXPECT_EQ(w.text(),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace ivelorn
