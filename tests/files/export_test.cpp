/*
 * Exports small documents to real files in a temporary folder and looks at what is left on disk.
 * The file extension picks the format, and `export_file` is expected to replace the target
 * completely or leave it as it was. After each export the tests compare the error text, the
 * target's bytes and the number of entries in the folder, where an extra entry means a forgotten
 * temporary file.
 */
#include "files/export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/layer_ops.h"
#include "files/native_document.h"
#include "files/png_decode.h"

namespace ivelorn {
namespace {

struct TempDir {
    std::filesystem::path dir;
    TempDir() {
        // `mkdtemp` writes the chosen name over the X's, so it needs a string of its own that can
        // be changed.
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "ivelorn-export-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // With an error code `remove_all` reports failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Counts direct children only, so a folder with contents counts as one.
    size_t entries() const {
        return size_t(std::distance(std::filesystem::directory_iterator(dir),
                                    std::filesystem::directory_iterator()));
    }
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 2 by 2 image is placed at (1, 1) and covers columns and rows 1 and 2 of the 6 by 4 canvas,
// which leaves paper visible at (0, 0).
Document red_square() {
    Document doc = document_new(6, 4);
    RgbaImage img = RgbaImage::blank(2, 2);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = 255;
        img.pixels[i + 3] = 255;
    }
    set_layer_from_image(doc, 0, img, 1, 1);
    return doc;
}

TEST(ExportFile, PngReplacesAnEarlierFileAndLeavesNoSibling) {
    TempDir t;
    const auto path = t.dir / "out.PNG";
    // The stream is a temporary object, so the old content is written and closed before the export
    // begins. The upper-case extension also checks that case is ignored.
    std::ofstream(path) << "old";
    ASSERT_TRUE(export_file(red_square(), path));
    EXPECT_EQ(t.entries(), 1u);
    auto png = decode_png(read_bytes(path), 1 << 20);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 6u);
    // The flattened picture: the red square over the paper.
    EXPECT_EQ(png->pixel(1, 1)[0], 255);
    EXPECT_EQ(png->pixel(1, 1)[1], 0);
    EXPECT_EQ(png->pixel(1, 1)[3], 255);
    EXPECT_NE(png->pixel(0, 0)[1], 0);
}

TEST(ExportFile, NativeExtensionSavesTheDocument) {
    TempDir t;
    const auto path = t.dir / "a.ivelorn";
    ASSERT_TRUE(export_file(red_square(), path));
    EXPECT_TRUE(open_native_document(path));
}

TEST(ExportFile, OtherExtensionsAreRefusedWithoutTouchingTheDisk) {
    TempDir t;
    // Only the last extension counts, so `a.png.txt` is refused as `.txt`.
    for (const char* name : {"a.tga", "noext", "a.png.txt"}) {
        const Status s = export_file(red_square(), t.dir / name);
        ASSERT_FALSE(s);
        // `extension()` includes the dot, which `substr(1)` drops. For `noext` it is empty and
        // `substr(1)` would throw, hence the test first; the message then ends in a bare dot.
        const std::string ext = std::filesystem::path(name).has_extension()
                                    ? std::filesystem::path(name).extension().string().substr(1)
                                    : "";
        EXPECT_EQ(s.error().message, "unsupported file type ." + ext);
    }
    EXPECT_EQ(t.entries(), 0u);
}

// Every format streams into the temporary sibling: a disk that fills up in the middle leaves the
// earlier file as it was and no temporary file, and the error names the file the user chose.
TEST(ExportFile, AFailedStreamKeepsTheEarlierFile) {
    TempDir t;
    Document doc = document_new(700, 500);
    doc.paper.reset();
    RgbaImage noise = RgbaImage::blank(700, 500);
    // Noise hardly compresses, so each format has to write more than the limit set below. The seed
    // is fixed, which gives the same 700 × 500 × 4 = 1,400,000 bytes on every run.
    uint32_t v = 1;
    for (auto& b : noise.pixels) b = uint8_t((v = v * 1664525 + 1013904223) >> 24);
    set_layer_from_image(doc, 0, noise, 0, 0);
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    for (const char* name : {"a.png", "a.jpg", "a.gif", "a.webp", "a.psd", "a.ivelorn"}) {
        const auto path = t.dir / name;
        std::ofstream(path) << "old";
        // Only the soft limit is lowered, to 65,536 bytes, so the process may raise it again. The
        // limit covers the export alone and is lifted before the assertions, which can leave the
        // test early.
        rlimit small = old;
        small.rlim_cur = 64 << 10;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const Status s = export_file(doc, path);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ASSERT_FALSE(s) << name;
        EXPECT_EQ(s.error().text(), "write " + path.string() + ": File too large");
        EXPECT_EQ(read_bytes(path), (std::vector<uint8_t>{'o', 'l', 'd'})) << name;
        // With the target removed, anything still in the folder would be a leftover temporary.
        std::filesystem::remove(path);
        EXPECT_EQ(t.entries(), 0u) << name;
    }
    ::signal(SIGXFSZ, SIG_DFL);
}

// A folder that does not exist, and a target that is a folder: every format names the file the
// user chose, never the temporary sibling, with the system's reason.
TEST(ExportFile, FailuresNameTheChosenFile) {
    TempDir t;
    for (const char* name : {"a.png", "a.jpg", "a.gif", "a.webp", "a.psd", "a.ivelorn"}) {
        const auto missing = t.dir / "no-such-folder" / name;
        const Status s = export_file(red_square(), missing);
        ASSERT_FALSE(s) << name;
        EXPECT_EQ(s.error().message, "write " + missing.string());
        EXPECT_EQ(s.error().causes, std::vector<std::string>{std::strerror(ENOENT)}) << name;

        const auto folder = t.dir / name;
        // The folder takes the very name the export is to write, and each format has its own name,
        // so the rounds do not disturb each other.
        std::filesystem::create_directories(folder / "inside");
        const Status f = export_file(red_square(), folder);
        ASSERT_FALSE(f) << name;
        EXPECT_EQ(f.error().text(), "write " + folder.string() + ": " + std::strerror(EISDIR));
    }
}

TEST(WriteFileReplacing, FailureLeavesNothingBehind) {
    TempDir t;
    const auto blocker = t.dir / "file";
    std::ofstream(blocker) << "x";
    const std::vector<uint8_t> bytes{1, 2, 3};
    // Uses a regular file as if it were a folder, so nothing can be created under it, whatever
    // rights the test runs with.
    EXPECT_FALSE(write_file_replacing(blocker / "out.png", bytes));
    EXPECT_EQ(t.entries(), 1u);
    EXPECT_EQ(read_bytes(blocker), (std::vector<uint8_t>{'x'}));
}

}  // namespace
}  // namespace ivelorn
