#include "os/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ivelorn::os {
namespace {

namespace fs = std::filesystem;

// Runs in a fresh folder as the current one; the current folder comes back afterwards.
struct InFreshFolder {
    fs::path before = fs::current_path();
    fs::path dir;
    InFreshFolder() {
        std::string tmpl = (fs::temp_directory_path() / "ivelorn-paths-XXXXXX").string();
        dir = fs::canonical(::mkdtemp(tmpl.data()));
        fs::create_directory(dir / "here");
        fs::current_path(dir / "here");
    }
    ~InFreshFolder() {
        fs::current_path(before);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST(Paths, AbsolutePathReadsARelativePathFromTheCurrentFolder) {
    InFreshFolder in;
    const fs::path here = in.dir / "here";
    struct Case {
        fs::path given, want;
    };
    const Case cases[] = {
        {"doc.ivelorn", here / "doc.ivelorn"},
        {"./doc.ivelorn", here / "doc.ivelorn"},
        {"sub/./doc.ivelorn", here / "sub" / "doc.ivelorn"},
        {"../doc.ivelorn", in.dir / "doc.ivelorn"},
        {"./../other/./doc.png", in.dir / "other" / "doc.png"},
        // "a" may be a link to a folder elsewhere: its ".." stays for the system to follow.
        {"a/../doc.png", here / "a" / ".." / "doc.png"},
        {"/x/./y.png", "/x/./y.png"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(absolute_path(c.given), c.want) << c.given;
    // Up from the root stays at the root.
    fs::current_path("/");
    EXPECT_EQ(absolute_path("../../doc.png"), "/doc.png");
}

}  // namespace
}  // namespace ivelorn::os
