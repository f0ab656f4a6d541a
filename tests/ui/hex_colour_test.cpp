#include "ui/hex_colour.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

struct HexCase {
    const char* text;
    std::optional<Rgb> colour;
};

const HexCase HEX_CASES[] = {
    {"#FF8000", Rgb{255, 128, 0}},
    {"  #FF8000\t", Rgb{255, 128, 0}},
    {"##FF8000", Rgb{255, 128, 0}},
    {"ff8000", Rgb{255, 128, 0}},
    {"#fF80a0", Rgb{255, 128, 160}},
    {"#000000", Rgb{0, 0, 0}},
    {"#123456", Rgb{0x12, 0x34, 0x56}},
    {"fff", std::nullopt},
    {"#ff80000", std::nullopt},
    {"#gg8000", std::nullopt},
    {"", std::nullopt},
    {"#", std::nullopt},
    {"#ff 800", std::nullopt},
    {"ff8000#", std::nullopt},
    {"+f8000", std::nullopt},
    {"0xff80", std::nullopt},
};

TEST(ParseHexColour, Table) {
    for (const HexCase& c : HEX_CASES) {
        EXPECT_EQ(parse_hex_colour(c.text), c.colour) << '"' << c.text << '"';
    }
}

// Text pasted from a web page or typed through an input method: Unicode's white space around the
// digits goes, and anything else that is not a digit still refuses the text.
TEST(ParseHexColour, PastedText) {
    const HexCase cases[] = {
        {"\u00A0#FF8000", Rgb{255, 128, 0}},                    // no-break space
        {"\u3000ff8000\u3000", Rgb{255, 128, 0}},               // ideographic space
        {"\u202F\u2009#ff8000\u2003\u200A", Rgb{255, 128, 0}},  // narrow, thin, em and hair spaces
        {"\u2028\u0085FF8000\u2029\u205F\u1680", Rgb{255, 128, 0}},  // line breaks, math space
        {"\t\u00A0 \u3000#FF8000 \u00A0\n", Rgb{255, 128, 0}},       // mixed with ASCII
        {"FF\u00A08000", std::nullopt},                              // a space inside the digits
        {"#\u00A0FF8000", std::nullopt},                             // between "#" and the digits
        {"\uFF26\uFF26\uFF18\uFF10\uFF10\uFF10", std::nullopt},      // full-width digits
        {"\u200BFF8000", std::nullopt},    // a zero-width space is not white space
        {"\240FF8000", std::nullopt},      // the second byte of a no-break space alone
        {"FF8000\xC2", std::nullopt},      // the first byte alone
        {"\343\200FF8000", std::nullopt},  // an ideographic space cut short
        {"\u00A0\u3000", std::nullopt},
        {"\u00A0#FF80000\u00A0", std::nullopt},
    };
    for (const HexCase& c : cases) {
        EXPECT_EQ(parse_hex_colour(c.text), c.colour) << '"' << c.text << '"';
    }
}

// The field shows what it parses back: every colour survives the round trip, and the five-digit
// prefixes typed on the way to it are no colour.
TEST(HexColourText, UpperCaseWithoutHashAndParsesBack) {
    EXPECT_EQ(hex_colour_text({255, 128, 0}), "FF8000");
    EXPECT_EQ(hex_colour_text({0, 10, 171}), "000AAB");
    for (uint32_t v = 0; v < (1u << 24); v += 65537) {
        const Rgb c{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        EXPECT_EQ(parse_hex_colour(hex_colour_text(c)), c) << v;
    }
    const std::string typed = "ff8000";
    for (size_t n = 0; n < typed.size(); ++n) {
        EXPECT_EQ(parse_hex_colour(typed.substr(0, n)), std::nullopt) << n;
    }
}

}  // namespace
}  // namespace ivelorn
