/*
 * Two tables of inputs pin down how a path's extension is cut off and lower-cased, and which byte
 * strings pass as UTF-8.
 */
#include "files/file_extension.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

// Only ASCII letters are lowered, so x.ÄB gives Äb. A leading dot starts no extension, and one
// that is not UTF-8 counts as none.
TEST(FileExtensionLower, Table) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"Drawing.IVELORN", "ivelorn"}, {"archive.tar.GZ", "gz"}, {".config", ""},
        {"notes.", ""},                 {"plain", ""},           {"/a/b.c/plain", ""},
        {"dir/x.PnG", "png"},           {"x.ÄB", "Äb"},          {"/", ""},
        {"..", ""},                     {"x.\xff", ""},          {"a..b", "b"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_extension_lower(c.path), c.want) << c.path;
}

TEST(IsValidUtf8, Table) {
    EXPECT_TRUE(is_valid_utf8("plain"));
    EXPECT_TRUE(is_valid_utf8("한국어 日本語 Ä €"));
    EXPECT_FALSE(is_valid_utf8("\xc3"));          // truncated
    EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
    EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
}  // namespace ivelorn
