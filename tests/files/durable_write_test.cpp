#include "files/durable_write.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/export.h"
#include "files/native_document.h"
#include "files/native_test_util.h"
#include "files/settings.h"

namespace ivelorn {
namespace {

// What this test program's fsync saw while it was watching: 'f' for a file, 'd' for a folder.
struct FsyncWatch {
    bool watching = false;
    bool fail_files = false;  // a file's flush fails with EIO, as on a failing disk
    std::string flushed;
    std::vector<std::filesystem::path> files;  // the files flushed, by their real paths
    int folder_errno = 0;                      // a folder's flush fails with this, when not 0
};
FsyncWatch g_fsync;

}  // namespace
}  // namespace ivelorn

// The program's own fsync takes the place of the C library's for everything linked into it, the
// files library included; it passes every call on unless a test is watching.
extern "C" int fsync(int fd) {
    using ivelorn::g_fsync;
    if (g_fsync.watching) {
        struct stat st {};
        const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        g_fsync.flushed += folder ? 'd' : 'f';
        std::error_code ec;
        if (!folder)
            g_fsync.files.push_back(
                std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec));
        if (g_fsync.fail_files && !folder) {
            errno = EIO;
            return -1;
        }
        if (g_fsync.folder_errno != 0 && folder) {
            errno = g_fsync.folder_errno;
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace ivelorn {
namespace {

using test::TempDir;

struct Watch {
    explicit Watch(bool fail_files) { g_fsync = {true, fail_files, {}, {}}; }
    ~Watch() { g_fsync = {}; }
};

// The process's umask for the life of the object.
struct Umask {
    mode_t old;
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
};

mode_t mode_of(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

size_t entries(const std::filesystem::path& dir) {
    return size_t(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Every writer of the program, each replacing one file in `dir`.
struct Writer {
    const char* what;
    const char* file;
    std::function<Status(const std::filesystem::path& dir)> write;
};

const Writer& writer(size_t i) {
    static const Document doc = document_new(16, 16);
    static const Writer writers[] = {
        {"settings", "settings.json",
         [](const std::filesystem::path& dir) { return write_settings_file(dir, Settings{}); }},
        {"document", "d.ivelorn",
         [](const std::filesystem::path& dir) { return save_document(doc, dir / "d.ivelorn"); }},
        {"export", "p.png",
         [](const std::filesystem::path& dir) { return export_file(doc, dir / "p.png"); }},
        {"bytes", "shot.png",
         [](const std::filesystem::path& dir) {
             const std::vector<uint8_t> bytes{1, 2, 3};
             return write_file_replacing(dir / "shot.png", bytes);
         }},
    };
    return writers[i];
}
constexpr size_t WRITERS = 4;

const std::vector<uint8_t> OLD = {'o', 'l', 'd'};

// Runs `check` for every writer, each in a fresh folder where its file holds OLD.
void for_every_writer(const std::function<void(const Writer&, const TempDir&)>& check) {
    for (size_t i = 0; i < WRITERS; ++i) {
        TempDir dir;
        test::write_file(dir / writer(i).file, OLD);
        check(writer(i), dir);
    }
}

// The error of a write of `target` that the system refused with `err`.
std::string failed_write(const std::filesystem::path& target, int err) {
    return "write " + target.string() + ": " + std::strerror(err);
}

// The same steps for every writer: the new file is flushed, then the folder holding its name.
TEST(DurableWrite, EveryWriterFlushesTheFileThenItsFolder) {
    for_every_writer([](const Writer& w, const TempDir& dir) {
        Watch watch(false);
        ASSERT_TRUE(w.write(dir.path).ok()) << w.what;
        EXPECT_EQ(g_fsync.flushed, "fd") << w.what;
        EXPECT_NE(test::read_file(dir / w.file), OLD) << w.what;
        EXPECT_EQ(entries(dir.path), 1u) << w.what;
    });
}

// A write that cannot be known complete never replaces the old file and leaves nothing behind.
TEST(DurableWrite, AFailedFlushKeepsTheOldFileForEveryWriter) {
    for_every_writer([](const Writer& w, const TempDir& dir) {
        Watch watch(true);
        const Status s = w.write(dir.path);
        ASSERT_FALSE(s.ok()) << w.what;
        EXPECT_EQ(s.error().text(), failed_write(dir / w.file, EIO)) << w.what;
        EXPECT_EQ(test::read_file(dir / w.file), OLD) << w.what;
        EXPECT_EQ(entries(dir.path), 1u) << w.what;
    });
}

// A save keeps the file the user had: its permission bits, also those the umask would take
// away from a new file.
TEST(DurableWrite, EveryWriterKeepsTheModeOfTheFile) {
    const Umask umask(022);
    for (const mode_t mode : {0600, 0664, 0444}) {
        for_every_writer([mode](const Writer& w, const TempDir& dir) {
            ASSERT_EQ(::chmod((dir / w.file).c_str(), mode), 0);
            ASSERT_TRUE(w.write(dir.path).ok()) << w.what;
            EXPECT_NE(test::read_file(dir / w.file), OLD) << w.what;
            EXPECT_EQ(mode_of(dir / w.file), mode) << w.what << " " << std::oct << mode;
        });
    }
}

// Through a symbolic link the link stays, and the file at the end of its chain gets the new
// content with its own mode; the temporary is written beside that file, whose folder alone
// sees the rename.
TEST(DurableWrite, EveryWriterWritesThroughASymbolicLink) {
    struct Case {
        const char* what;
        bool absolute;      // the link names its target by its full path
        bool chain;         // through a second link, "hop"
        bool target_there;  // else the link dangles and the file is made
    };
    const Case cases[] = {
        {"relative", false, false, true},
        {"absolute", true, false, true},
        {"chain", false, true, true},
        {"dangling", false, false, false},
    };
    const Umask umask(022);
    for (const Case& c : cases) {
        for (size_t i = 0; i < WRITERS; ++i) {
            const Writer& w = writer(i);
            const std::string what = std::string(c.what) + " " + w.what;
            TempDir dir;
            const std::filesystem::path real = dir / "real" / w.file;
            std::filesystem::create_directory(dir / "real");
            if (c.target_there) {
                test::write_file(real, OLD);
                ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
            }
            const std::filesystem::path to =
                c.absolute ? real : std::filesystem::path("real") / w.file;
            std::filesystem::create_symlink(c.chain ? "hop" : to, dir / w.file);
            if (c.chain) std::filesystem::create_symlink(to, dir / "hop");
            Watch watch(false);
            ASSERT_TRUE(w.write(dir.path).ok()) << what;
            ASSERT_TRUE(std::filesystem::is_symlink(dir / w.file)) << what;
            EXPECT_EQ(std::filesystem::read_symlink(dir / w.file), c.chain ? "hop" : to) << what;
            if (c.chain) {
                EXPECT_EQ(std::filesystem::read_symlink(dir / "hop"), to) << what;
            }
            EXPECT_NE(test::read_file(real), OLD) << what;
            EXPECT_EQ(test::read_file(dir / w.file), test::read_file(real)) << what;
            EXPECT_EQ(mode_of(real), c.target_there ? 0600u : 0644u) << what;
            EXPECT_EQ(entries(dir / "real"), 1u) << what;
            EXPECT_EQ(entries(dir.path), c.chain ? 3u : 2u) << what;
            ASSERT_EQ(g_fsync.files.size(), 1u) << what;
            EXPECT_EQ(g_fsync.files[0].parent_path(), std::filesystem::canonical(dir / "real"))
                << what;
        }
    }
}

// A link that leads back to itself names no file: the write fails and changes nothing.
TEST(DurableWrite, EveryWriterRefusesALoopOfLinks) {
    for (size_t i = 0; i < WRITERS; ++i) {
        const Writer& w = writer(i);
        TempDir dir;
        std::filesystem::create_symlink(w.file, dir / w.file);
        const Status s = w.write(dir.path);
        ASSERT_FALSE(s.ok()) << w.what;
        EXPECT_EQ(s.error().text(), failed_write(dir / w.file, ELOOP)) << w.what;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / w.file)) << w.what;
        EXPECT_EQ(entries(dir.path), 1u) << w.what;
    }
}

// A file with a second hard link is replaced under the name written: that name gets the new
// content, the other keeps the old content whole (writing into the shared file would put both
// names at risk while it runs).
TEST(DurableWrite, EveryWriterReplacesAHardLinkedFileUnderItsNameOnly) {
    for_every_writer([](const Writer& w, const TempDir& dir) {
        std::filesystem::create_hard_link(dir / w.file, dir / "other");
        ASSERT_TRUE(w.write(dir.path).ok()) << w.what;
        EXPECT_NE(test::read_file(dir / w.file), OLD) << w.what;
        EXPECT_EQ(test::read_file(dir / "other"), OLD) << w.what;
        EXPECT_EQ(std::filesystem::hard_link_count(dir / "other"), 1u) << w.what;
        EXPECT_EQ(entries(dir.path), 2u) << w.what;
    });
}

// A target that cannot be replaced (a non-empty folder): the complete new content is removed
// with its temporary like after any other failure, and the target is untouched.
TEST(DurableWrite, EveryWriterLeavesNothingWhenTheRenameFails) {
    for (size_t i = 0; i < WRITERS; ++i) {
        const Writer& w = writer(i);
        TempDir dir;
        std::filesystem::create_directories(dir / w.file / "inside");
        const Status s = w.write(dir.path);
        ASSERT_FALSE(s.ok()) << w.what;
        EXPECT_EQ(s.error().text(), failed_write(dir / w.file, EISDIR)) << w.what;
        EXPECT_TRUE(std::filesystem::is_directory(dir / w.file / "inside")) << w.what;
        EXPECT_EQ(entries(dir.path), 1u) << w.what;
    }
}

// What a killed writer of the same target left is removed when a write starts; a running
// program's temporary and this program's own stay.
TEST(DurableWrite, EveryWriterRemovesWhatKilledWritersOfItsTargetLeft) {
    const pid_t ended = test::ended_process_id();
    for (size_t i = 0; i < WRITERS; ++i) {
        const Writer& w = writer(i);
        TempDir dir;
        const std::string stem = std::filesystem::path(w.file).stem().string();
        const auto tmp_of = [&](pid_t pid, int n) {
            return stem + ".ivelorn-tmp-" + std::to_string(pid) + "-" + std::to_string(n);
        };
        test::write_file(dir / tmp_of(ended, 3), {1, 2, 3});
        test::write_file(dir / tmp_of(ended, 4), {});
        const std::vector<std::string> kept = {tmp_of(::getppid(), 1), tmp_of(::getpid(), 999999)};
        for (const std::string& name : kept) test::write_file(dir / name, {1});
        ASSERT_TRUE(w.write(dir.path).ok()) << w.what;
        for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name));
        EXPECT_EQ(entries(dir.path), 3u) << w.what;
    }
}

// At start the program tidies whole folders: every target's stale temporaries go, anything else
// stays.
TEST(DurableWrite, StaleTemporariesOfAnyTargetInAFolder) {
    TempDir dir;
    const pid_t ended = test::ended_process_id();
    const std::string e = std::to_string(ended), live = std::to_string(::getppid());
    for (const std::string& name : {"a.ivelorn-tmp-" + e + "-1", "settings.ivelorn-tmp-" + e + "-2",
                                    "x.y.ivelorn-tmp-" + e + "-30"})
        test::write_file(dir / name, {1});
    const std::vector<std::string> kept = {
        "b.ivelorn-tmp-" + live + "-1",  // a running program's
        "b.ivelorn-tmp-" + e,            // not of this program's making
        "b.ivelorn-tmp-x-1",
        "c.ivelorn",
        "settings.tmp",
    };
    for (const std::string& name : kept) test::write_file(dir / name, {1});
    std::filesystem::create_directory(dir / ("folder.ivelorn-tmp-" + e + "-1"));
    EXPECT_EQ(remove_stale_temporaries_in(dir.path), 3u);
    EXPECT_EQ(entries(dir.path), kept.size() + 1);
    EXPECT_EQ(remove_stale_temporaries_in(dir / "no-such-folder"), 0u);
}

std::vector<uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

Status write_text(const std::filesystem::path& target, std::string_view text, mode_t mode = 0666) {
    return write_durably(
        target,
        [&](int fd) {
            return write_fully(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        },
        mode);
}

TEST(DurableWrite, ANewFileGetsTheModeLessTheUmask) {
    TempDir dir;
    const Umask umask(022);
    ASSERT_TRUE(write_text(dir / "t", "new", 0640).ok());
    EXPECT_EQ(test::read_file(dir / "t"), bytes_of("new"));
    EXPECT_EQ(mode_of(dir / "t"), 0640u & ~022u);
    EXPECT_EQ(entries(dir.path), 1u);
}

TEST(DurableWrite, AFailedFillRemovesTheTemporaryAndReportsItsError) {
    TempDir dir;
    test::write_file(dir / "t", bytes_of("old"));
    const Status s = write_durably(dir / "t", [](int fd) {
        (void)write_fully(fd, reinterpret_cast<const uint8_t*>("half"), 4);
        return Status(Error{"encoder gave up", {}});
    });
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "encoder gave up");
    EXPECT_EQ(test::read_file(dir / "t"), bytes_of("old"));
    EXPECT_EQ(entries(dir.path), 1u);
}

// The temporary file's name means nothing to the user: failures name the target.
TEST(DurableWrite, AnUncreatableTemporaryNamesTheTarget) {
    TempDir dir;
    const auto target = dir / "missing" / "t";
    const Status s = write_text(target, "new");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "write " + target.string());
    EXPECT_EQ(s.error().causes, std::vector<std::string>{std::strerror(ENOENT)});
}

// The new name may not survive a crash when its folder cannot be flushed, and the caller hears of
// it; a filesystem that cannot flush folders at all (EINVAL) is no failure.
TEST(DurableWrite, AFolderFlushFailureIsReportedUnlessUnsupported) {
    for (const int err : {EIO, EINVAL}) {
        TempDir dir;
        Watch watch(false);
        g_fsync.folder_errno = err;
        const Status s = write_text(dir / "t", "new");
        EXPECT_EQ(s.ok(), err == EINVAL) << err;
        if (!s.ok()) {
            EXPECT_EQ(s.error().text(),
                      "write " + (dir / "t").string() + ": " + std::strerror(err));
        }
        EXPECT_EQ(test::read_file(dir / "t"), bytes_of("new"));
    }
}

}  // namespace
}  // namespace ivelorn
