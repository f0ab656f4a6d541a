/*
 * Checks the ICO container twice: first byte by byte on tiny made-up payloads, then as part of a
 * full icon export to disk. The export tests share a fixture that gives each one its own temporary
 * folder, and they read the written files back to compare sizes, offsets and contents. Failure
 * cases also check what an aborted export leaves behind.
 */
#include "app/icon_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ivelorn {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_all(const fs::path& p) {
    // A file that cannot be opened gives an empty vector, so callers assert the size before
    // indexing.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST(IcoContainer, HeaderEntriesAndChainedOffsets) {
    const IcoImage images[] = {{16, {1, 2, 3}}, {255, {4}}, {256, {5, 6}}};
    const std::vector<uint8_t> ico = ico_container(images);
    ASSERT_EQ(ico.size(), 6u + 3 * 16 + 6);
    EXPECT_EQ(std::vector<uint8_t>(ico.begin(), ico.begin() + 6),
              (std::vector<uint8_t>{0, 0, 1, 0, 3, 0}));
    // Bytes 6 and 7 hold 32 bits per pixel, then come the length 3 and the offset 54 = 6 + 3 * 16,
    // low byte first.
    const uint8_t entry0[] = {16, 16, 0, 0, 0, 0, 32, 0, 3, 0, 0, 0, 54, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(entry0), std::end(entry0), ico.begin() + 6));
    EXPECT_EQ(ico[22], 255);  // 255 still fits the byte
    EXPECT_EQ(ico[38], 0);    // 256 is written as 0
    EXPECT_EQ(ico[39], 0);
    // Entries start at 6, 22 and 38; each offset adds the previous length: 54 + 3 = 57, 57 + 1 =
    // 58.
    EXPECT_EQ(le32(ico, 22 + 12), 57u);
    EXPECT_EQ(le32(ico, 38 + 8), 2u);
    EXPECT_EQ(le32(ico, 38 + 12), 58u);
    EXPECT_EQ(std::vector<uint8_t>(ico.begin() + 54, ico.end()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

class MakeIcons : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ivelorn-icons-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left a folder under a reused process id.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(MakeIcons, WritesNineFilesWithTheFirstImageAt118) {
    ASSERT_TRUE(make_icons(dir_ / "out"));
    const auto ico = read_all(dir_ / "out" / "ivelorn.ico");
    ASSERT_GT(ico.size(), 118u);
    // 6 + 7 * 16 = 118, so the directory has seven entries.
    EXPECT_EQ(le32(ico, 6 + 12), 118u);
    EXPECT_EQ(ico[6 + 16 * 6], 0);  // the 256 entry
    EXPECT_EQ(ico[6 + 16 * 5], 128);
    EXPECT_EQ(read_all(dir_ / "out" / "icon_16.png").size(), le32(ico, 6 + 8));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "out")) ++files;
    EXPECT_EQ(files, 9u);
}

TEST_F(MakeIcons, AFailureStopsTheExportAndLeavesNoPartialFile) {
    const fs::path out = dir_ / "out";
    ASSERT_TRUE(make_icons(out));
    // An identical re-export would go unnoticed; ten bytes make any rewrite visible.
    fs::resize_file(out / "ivelorn.ico", 10);  // stands for an older container
    const auto old_ico = read_all(out / "ivelorn.ico");
    // A folder where icon_64.png goes: the fourth file cannot replace it.
    fs::remove(out / "icon_64.png");
    fs::create_directory(out / "icon_64.png");
    const Status failed = make_icons(out);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "cannot write the icons into " + out.string());
    EXPECT_EQ(read_all(out / "ivelorn.ico"), old_ico);  // the container is written last
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
    // The blocking folder counts as one of the nine.
    EXPECT_EQ(files, 9u);  // no temporary file left behind
}

TEST_F(MakeIcons, ARegularFileInPlaceOfTheFolderFails) {
    // SetUp only removes the folder, and the stream below would not create it.
    fs::create_directories(dir_);
    std::ofstream(dir_ / "file") << "x";
    EXPECT_FALSE(make_icons(dir_ / "file"));
    EXPECT_FALSE(make_icons(dir_ / "file" / "below"));
    EXPECT_EQ(read_all(dir_ / "file"), (std::vector<uint8_t>{'x'}));
}

}  // namespace
}  // namespace ivelorn
