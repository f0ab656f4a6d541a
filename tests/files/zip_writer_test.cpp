/*
 * Writes archives through ZipWriter onto descriptors the tests open and close themselves, then
 * reads them back with other code: libzip, ZipReader and, where installed, the unzip tool. The
 * cases cover ordinary entries, offsets and entry counts too large for the plain zip fields, and a
 * descriptor that refuses writes. Entries are added one after another and finish comes last, after
 * which the writer takes no more.
 */
#include "files/zip_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <string>
#include <vector>

#include "files/native_test_util.h"
#include "files/zip_reader.h"

namespace ivelorn {
namespace {

using test::TempDir;

std::vector<uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// The entry names of an archive as libzip sees them, after its consistency checks.
std::vector<std::string> names_in(const std::filesystem::path& p) {
    std::vector<std::string> names;
    int err = 0;
    // ZIP_CHECKCONS makes the open itself fail on inconsistent headers. The failure comes back as
    // a single made-up name, so the caller's comparison fails and prints libzip's error code.
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) return {"(open failed " + std::to_string(err) + ")"};
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.emplace_back(zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    zip_discard(za);
    return names;
}

TEST(ZipWriter, WritesEntriesOthersCanRead) {
    TempDir dir;
    const auto path = dir / "a.zip";
    const std::string text(5000, 'x');
    std::vector<uint8_t> noise(3000);
    // The cast keeps the low eight bits: for i = 1, 7919 >> 3 is 989, stored as 221.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ZipWriter zip(fd);
        ASSERT_TRUE(zip.add_entry("text.txt", bytes_of(text), ZipMethod::Deflated, 6).ok());
        ASSERT_TRUE(zip.add_entry("noise.bin", noise, ZipMethod::Stored).ok());
        ASSERT_TRUE(zip.add_entry("empty", {}, ZipMethod::Deflated, 6).ok());
        ASSERT_TRUE(zip.finish().ok());
        // A finished writer must refuse more entries; the name list below also shows that "late"
        // left no trace.
        EXPECT_FALSE(zip.add_entry("late", {}, ZipMethod::Stored).ok());
        ::close(fd);
    }
    EXPECT_EQ(names_in(path), (std::vector<std::string>{"text.txt", "noise.bin", "empty"}));
    auto r = ZipReader::open_file(path);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(*r->read(*r->find("text.txt"), 1 << 20), bytes_of(text));
    EXPECT_EQ(*r->read(*r->find("noise.bin"), 1 << 20), noise);
    EXPECT_TRUE(r->read(*r->find("empty"), 1 << 20)->empty());
    EXPECT_EQ(r->find("Text.txt").error().message, "specified file not found in archive");
    // The limit counts unpacked bytes: the entry holds 5000, so 4999 is one too few.
    EXPECT_EQ(r->read(*r->find("text.txt"), 4999).error().message, "Memory limit exceeded");
    if (test::have_tool("unzip")) {
        auto [out, rc] = test::run("unzip -t '" + path.string() + "'");
        EXPECT_EQ(rc, 0) << out;
    }
}

TEST(ZipWriter, FarOffsetsGetZip64RecordsNotTruncation) {
    // The archive starts 5 GiB into a sparse file, so every offset passes the plain 32-bit
    // fields; the reader must still find each entry where it is.
    TempDir dir;
    const auto path = dir / "far.zip";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // 5 << 30 is 5368709120, past the 32-bit maximum of 4294967295. The shift is done in off_t
    // because it would overflow an int.
    const off_t start = off_t{5} << 30;
    // Extending the file does not move the write position, so the seek is needed as well for the
    // writer to begin at 5 GiB.
    if (::ftruncate(fd, start) != 0 || ::lseek(fd, start, SEEK_SET) != start) {
        ::close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    {
        ZipWriter zip(fd);
        ASSERT_TRUE(zip.add_entry("one", bytes_of("first entry"), ZipMethod::Stored).ok());
        ASSERT_TRUE(
            zip.add_entry("two", bytes_of(std::string(1000, 'z')), ZipMethod::Deflated, 6).ok());
        ASSERT_TRUE(zip.finish().ok());
    }
    ::close(fd);
    auto r = ZipReader::open_file(path);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(*r->read(*r->find("one"), 100), bytes_of("first entry"));
    EXPECT_EQ(*r->read(*r->find("two"), 2000), bytes_of(std::string(1000, 'z')));
}

TEST(ZipWriter, ManyEntriesGetZip64EndRecords) {
    TempDir dir;
    const auto path = dir / "many.zip";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The plain end record counts entries in 16 bits, at most 65535; cut to that width, 70000
    // would read as 4464.
    const size_t count = 70000;
    {
        ZipWriter zip(fd);
        for (size_t i = 0; i < count; ++i)
            ASSERT_TRUE(zip.add_entry(std::to_string(i), bytes_of("x"), ZipMethod::Stored).ok());
        ASSERT_TRUE(zip.finish().ok());
    }
    ::close(fd);
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr) << err;
    EXPECT_EQ(zip_get_num_entries(za, 0), static_cast<zip_int64_t>(count));
    // Each entry is named after its index, so the last name shows that the directory is complete
    // and in order to its end.
    EXPECT_STREQ(zip_get_name(za, count - 1, ZIP_FL_ENC_RAW), "69999");
    zip_discard(za);
}

TEST(ZipWriter, AWriteFailureIsReported) {
    // A descriptor open only for reading refuses every write.
    TempDir dir;
    // The file has to exist first, since opening with O_RDONLY alone does not create it.
    test::write_file(dir / "ro", {1});
    const int fd = ::open((dir / "ro").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ZipWriter zip(fd);
    EXPECT_FALSE(zip.add_entry("a", bytes_of("abc"), ZipMethod::Stored).ok());
    // After a failed entry, finish must not report a complete archive.
    EXPECT_FALSE(zip.finish().ok());
    ::close(fd);
}

}  // namespace
}  // namespace ivelorn
