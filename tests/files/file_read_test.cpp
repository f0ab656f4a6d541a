/*
 * Checks that bounded reads accept only regular files up to a byte limit, and that each refusal
 * carries the exact message expected. Files, links and pipes are made in a temporary folder, and
 * the size wording used in the errors is tested by itself.
 */
#include "files/file_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "native_test_util.h"

namespace ivelorn {
namespace {

using test::TempDir;

TEST(ReadFileBounded, TheCapHoldsAtItsEdgeAndIsNamedInTheError) {
    TempDir dir;
    constexpr ReadLimit LIMIT{10, "a test"};
    struct Case {
        size_t size;
        bool ok;
    } cases[] = {{0, true}, {1, true}, {10, true}, {11, false}, {5000, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes(c.size, 'x');
        // Each size overwrites the same file, so the 5000-byte one is left for the check after the
        // loop.
        test::write_file(dir / "f.txt", bytes);
        auto r = read_file_bounded(dir / "f.txt", LIMIT);
        ASSERT_EQ(r.ok(), c.ok) << c.size;
        if (c.ok)
            EXPECT_EQ(*r, bytes);
        else
            EXPECT_EQ(r.error().message, "f.txt is larger than 10 bytes, the limit for a test");
    }
    // The limit belongs to the call: the file just refused at 10 bytes is read whole under a
    // larger one.
    EXPECT_EQ(read_file_bounded(dir / "f.txt", SETTINGS_READ_LIMIT)->size(), 5000u);
}

TEST(ReadFileBounded, OnlyRegularFilesAndNeverBlocking) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.json");
    // No process holds this pipe open for writing yet, so an ordinary blocking open for reading
    // would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
    std::filesystem::create_symlink("loop.json", dir / "loop2.json");
    std::filesystem::create_symlink("loop2.json", dir / "loop.json");
    std::filesystem::create_symlink("missing.json", dir / "dangling.json");
    struct Case {
        const char* name;
        std::string message;
    } cases[] = {
        {"folder.json", "folder.json is a folder"},
        {"pipe.json", "pipe.json is not a regular file"},
        {"zero.json", "zero.json is not a regular file"},
        {"loop.json", "Too many levels of symbolic links"},
        {"dangling.json", "No such file or directory"},
        {"absent.json", "No such file or directory"},
    };
    for (const Case& c : cases) {
        auto r = read_file_bounded(dir / c.name, SETTINGS_READ_LIMIT);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().message, c.message);
    }
    // A FIFO with a writer that never writes is refused all the same, without waiting.
    const int writer = ::open((dir / "pipe.json").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // While this descriptor is open the pipe has a writer, so a blocking read would wait instead
    // of seeing end of file.
    EXPECT_FALSE(open_regular_file(dir / "pipe.json").ok());
    ::close(writer);
}

TEST(ReadFileBounded, SizesReadAsTheErrorsShowThem) {
    EXPECT_EQ(byte_size_text(16 << 20), "16 MiB");
    EXPECT_EQ(byte_size_text(uint64_t{2} << 30), "2 GiB");
    // 1.5 GiB is not a whole number of GiB, so it is shown in the next unit down.
    EXPECT_EQ(byte_size_text((uint64_t{3} << 30) / 2), "1536 MiB");
    EXPECT_EQ(byte_size_text(999), "999 bytes");
}

}  // namespace
}  // namespace ivelorn
