#include "files/lossy_text.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

constexpr const char* R = "\xEF\xBF\xBD";  // U+FFFD

TEST(LossyText, EachMaximalInvalidSequenceBecomesOneReplacement) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
        {"\xE2\x82"
         "A",
         std::string(R) + "A"},                            // a cut-short sequence: one
        {"\xF0\x9F\x98", R},                               // cut short at the end
        {"\xC0\xAF", std::string(R) + R},                  // C0 starts nothing
        {"\xED\xA0\x80", std::string(R) + R + R},          // a surrogate: ED A0 is invalid
        {"\xF4\x90\x80\x80", std::string(R) + R + R + R},  // past U+10FFFF
        {"\xE0\x80\x80", std::string(R) + R + R},          // overlong
        {"\x80\xBF", std::string(R) + R},                  // lone continuation bytes
        {"a\xF1\x80\x80"
         "b\xFF",
         std::string("a") + R + "b" + R},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(LossyText, AppendsCodePoints) {
    std::string s;
    for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0xD800u, 0x110000u}) append_utf8(s, cp);
    EXPECT_EQ(s, std::string("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") + R + R);
}

}  // namespace
}  // namespace ivelorn
