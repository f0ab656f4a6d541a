/*
 * Checks how a script text becomes a list of commands, first through the splitter alone with a
 * table of texts, then through the loader. The loader takes its commands inline or, after an @,
 * from a file. Its test writes real files to the temp directory, captures stderr around the
 * failing loads and removes the files at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/qa/script.h"

namespace ivelorn {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitQaScript, Table) {
    struct Case {
        const char* text;
        Lines want;
    } cases[] = {
        {"", {}},
        {"new: 300,200 ; shot: a.png", {"new: 300,200", "shot: a.png"}},
        {"a;;b", {"a", "b"}},
        {"   \t ", {}},
        {"  # comment; not split\nquit", {"quit"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"x #y", {"x #y"}},
        {" ; ; ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_qa_script(c.text), c.want) << c.text;
}

TEST(LoadQaScript, InlineFileAndUnreadable) {
    EXPECT_EQ(load_qa_script(""), Lines{});
    EXPECT_EQ(load_qa_script("wait: 3; quit"), (Lines{"wait: 3", "quit"}));

    const auto dir = std::filesystem::temp_directory_path();
    const auto crlf = dir / "ivelorn_qa_crlf.txt";
    // Binary mode keeps the CRLF pairs as written on each platform.
    std::ofstream(crlf, std::ios::binary) << "# set up\r\nnew: 10,10\r\nquit\r\n";
    EXPECT_EQ(load_qa_script("@" + crlf.string()), (Lines{"new: 10,10", "quit"}));

    const auto bad = dir / "ivelorn_qa_bad.txt";
    // The byte 0xff cannot occur in UTF-8, so this file exists yet counts as unreadable. Each
    // failing load gives the single command quit, not an empty list.
    std::ofstream(bad, std::ios::binary) << "wait\xff\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_qa_script("@" + bad.string()), Lines{"quit"});
    EXPECT_EQ(load_qa_script("@"), Lines{"quit"});
    EXPECT_EQ(load_qa_script("@/no/such/file"), Lines{"quit"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qa: cannot read " + bad.string() + ": "), std::string::npos);
    EXPECT_NE(err.find("qa: cannot read : "), std::string::npos);
    EXPECT_NE(err.find("qa: cannot read /no/such/file: No such file or directory"),
              std::string::npos);
    std::filesystem::remove(crlf);
    std::filesystem::remove(bad);
}

}  // namespace
}  // namespace ivelorn
