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
