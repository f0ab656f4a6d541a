#include "files/native_document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zip.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <thread>

#include "engine/layer_ops.h"
#include "engine/parallel.h"
#include "files/durable_write.h"
#include "files/native_test_util.h"
#include "files/png_decode.h"
#include "files/png_encode.h"
#include "files/thumbnail.h"

namespace ivelorn {
namespace {

using test::TempDir;

// Three painted layers around an empty one, every property off its default.
Document sample_document(uint32_t w = 300, uint32_t h = 200) {
    Document doc = document_new(w, h);
    doc.layers[0].name = "Paper texture";
    set_layer_from_image(doc, 0, test::painted_image(w, h, 1), 0, 0);
    doc.layers.push_back(layer_new(7, "empty, \"quoted\" \\ ünïcode"));
    doc.layers.push_back(layer_new(9, "Ink"));
    set_layer_from_image(doc, 2, test::painted_image(w, h, 2), 0, 0);
    doc.layers[2].opacity = 0.3f;
    doc.layers[2].blend = BlendMode::ColorDodge;
    doc.layers[2].alpha_lock = true;
    doc.layers[2].locked = true;
    doc.layers.push_back(layer_new(12, "Ref"));
    set_layer_from_image(doc, 3, test::painted_image(w, h, 3), 0, 0);
    doc.layers[3].opacity = 0.1234567f;
    doc.layers[3].visible = false;
    doc.layers[3].clip = true;
    doc.layers[3].reference = true;
    doc.layers[3].blend = BlendMode::Add;
    doc.layers[1].blend = BlendMode::Exclusion;
    doc.active = 2;
    doc.paper = Rgb{250, 240, 230};
    doc.anim = Anim{24, 2, 0.45f, true};
    doc.next_layer_id = 13;
    return doc;
}

void expect_same_drawing(const Document& a, const Document& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.paper, b.paper);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.anim, b.anim);
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i) {
        const Layer &x = a.layers[i], &y = b.layers[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(std::bit_cast<uint32_t>(x.opacity), std::bit_cast<uint32_t>(y.opacity)) << i;
        EXPECT_EQ(x.visible, y.visible);
        EXPECT_EQ(x.alpha_lock, y.alpha_lock);
        EXPECT_EQ(x.clip, y.clip);
        EXPECT_EQ(x.locked, y.locked);
        EXPECT_EQ(x.reference, y.reference);
        EXPECT_EQ(x.blend, y.blend);
        EXPECT_EQ(x.tiles.empty(), y.tiles.empty()) << i;
        EXPECT_EQ(layer_to_image(a.width, a.height, x.tiles).pixels,
                  layer_to_image(b.width, b.height, y.tiles).pixels)
            << "layer " << i;
    }
}

std::vector<std::string> entry_names(const std::filesystem::path& p) {
    std::vector<std::string> names;
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    if (!za) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.emplace_back(zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    zip_discard(za);
    return names;
}

TEST(NativeDocument, RoundTripKeepsTheDrawing) {
    TempDir dir;
    const Document doc = sample_document();
    const auto path = dir / "drawing.ivelorn";
    ASSERT_TRUE(save_document(doc, path).ok());
    auto back = open_native_document(path);
    ASSERT_TRUE(back.ok()) << back.error().message;
    expect_same_drawing(doc, *back);
    // Fresh ids from 2, never the file's.
    for (size_t i = 0; i < back->layers.size(); ++i) EXPECT_EQ(back->layers[i].id, i + 2);
    EXPECT_EQ(back->next_layer_id, back->layers.size() + 2);
    EXPECT_FALSE(back->selection.has_value());
    // Only the temporary files of this save would be left, and there are none.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(NativeDocument, RoundTripOfNoPaperNoFlipbookAndAWideSparseLayer) {
    TempDir dir;
    Document doc = document_new(16384, 40);
    doc.paper.reset();
    RgbaImage dot = test::painted_image(70, 30, 4);
    set_layer_from_image(doc, 0, dot, 0, 0);
    // One more patch at the far right edge, in the last tile column.
    Layer& l = doc.layers[0];
    Tile& t = layer_tile_mut(l, 63, 0);
    t.px[tile_index(255, 39) * 4 + 0] = 10;
    t.px[tile_index(255, 39) * 4 + 3] = 20;
    const auto path = dir / "wide.ivelorn";
    ASSERT_TRUE(save_document(doc, path).ok());
    auto back = open_native_document(path);
    ASSERT_TRUE(back.ok()) << back.error().message;
    expect_same_drawing(doc, *back);
    EXPECT_EQ(back->layers[0].tiles.size(), doc.layers[0].tiles.size());
}

TEST(NativeDocument, ArchiveLayoutAndGaps) {
    TempDir dir;
    const auto path = dir / "d.ivelorn";
    ASSERT_TRUE(save_document(sample_document(), path).ok());
    EXPECT_EQ(entry_names(path),
              (std::vector<std::string>{"canvas.json", "layer-0.png", "layer-2.png", "layer-3.png",
                                        "preview.png"}));
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st), 0);
        EXPECT_EQ(st.comp_method, i == 0 ? ZIP_CM_DEFLATE : ZIP_CM_STORE) << st.name;
        zip_uint8_t opsys = 0;
        zip_uint32_t attrs = 0;
        ASSERT_EQ(
            zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attrs),
            0);
        EXPECT_EQ(opsys, ZIP_OPSYS_UNIX);
        EXPECT_EQ(attrs >> 16, 0100644u);
    }
    zip_discard(za);
}

TEST(NativeDocument, IndependentToolsAcceptTheFile) {
    if (!test::have_tool("unzip") || !test::have_tool("zipinfo") || !test::have_tool("pngcheck"))
        GTEST_SKIP() << "unzip, zipinfo or pngcheck missing";
    TempDir dir;
    const auto path = dir / "tools.ivelorn";
    ASSERT_TRUE(save_document(sample_document(), path).ok());
    const std::string q = "'" + path.string() + "'";

    auto [test_out, test_rc] = test::run("unzip -t " + q);
    EXPECT_EQ(test_rc, 0) << test_out;
    EXPECT_NE(test_out.find("No errors detected"), std::string::npos) << test_out;

    auto [info, info_rc] = test::run("zipinfo " + q);
    ASSERT_EQ(info_rc, 0) << info;
    // -rw-r--r--  2.0 unx  1234 b- defN 80-Jan-01 00:00 canvas.json
    std::vector<std::string> seen;
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() != 9 || w[0].front() != '-') continue;
        EXPECT_EQ(w[0], "-rw-r--r--") << line;
        EXPECT_EQ(w[2], "unx") << line;
        EXPECT_EQ(w[5], w[8] == "canvas.json" ? "defN" : "stor") << line;
        EXPECT_EQ(w[6] + " " + w[7], "80-Jan-01 00:00") << line;
        seen.push_back(w[8]);
    }
    EXPECT_EQ(seen, entry_names(path)) << info;
    auto [verbose, verbose_rc] = test::run("zipinfo -v " + q);
    EXPECT_EQ(verbose_rc, 0) << verbose;
    EXPECT_EQ(verbose.find("There is no zipfile comment") == std::string::npos, false);
    EXPECT_NE(verbose.find("1980 Jan 1 00:00:00"), std::string::npos) << verbose;

    for (const std::string& name : entry_names(path)) {
        if (name == "canvas.json") continue;
        const auto png = dir / ("x-" + name);
        ASSERT_EQ(test::run("unzip -p " + q + " " + name + " > '" + png.string() + "'").second, 0);
        auto [check, check_rc] = test::run("pngcheck -v '" + png.string() + "'");
        EXPECT_EQ(check_rc, 0) << check;
        std::vector<std::string> chunks;
        for (size_t at = check.find("chunk "); at != std::string::npos;
             at = check.find("chunk ", at + 1))
            chunks.push_back(check.substr(at + 6, 4));
        EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << check;
    }
}

TEST(NativeDocument, PreviewSizes) {
    struct Case {
        uint32_t w, h, pw, ph;
    } cases[] = {{2048, 2048, 512, 512}, {3000, 2000, 512, 341}, {1920, 1080, 512, 288},
                 {4096, 3072, 512, 384}, {1000, 999, 512, 511},  {16384, 1, 512, 1},
                 {100, 50, 100, 50},     {1, 16384, 1, 512}};
    for (const Case& c : cases) {
        const Size2 s = preview_size(c.w, c.h);
        EXPECT_EQ(s.width, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.ph) << c.w << "x" << c.h;
    }
}

TEST(NativeDocument, PreviewIsTheBoxReducedFrameToFlatten) {
    // A flip-book with the background flag, two layers and active 0 previews frame 1.
    Document doc = document_new(1024, 512);
    doc.paper.reset();
    doc.layers.push_back(layer_new(2, "frame 1"));
    RgbaImage red = RgbaImage::blank(1024, 512);
    for (size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = 200, red.pixels[i + 3] = 255;
    set_layer_from_image(doc, 1, red, 0, 0);
    doc.anim = Anim{12, 1, 0.3f, true};
    doc.active = 0;
    auto png = encode_preview_png(doc);
    ASSERT_TRUE(png.ok());
    auto img = decode_png(*png, LAYER_PICTURE_LIMIT);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->width, 512u);
    EXPECT_EQ(img->height, 256u);
    EXPECT_EQ(img->pixel(100, 100)[0], 200);
    EXPECT_EQ(img->pixel(100, 100)[3], 255);
    doc.anim->background = false;  // frame 0: the empty bottom layer
    auto png0 = encode_preview_png(doc);
    ASSERT_TRUE(png0.ok());
    EXPECT_EQ(decode_png(*png0, LAYER_PICTURE_LIMIT)->pixel(100, 100)[3], 0);
}

TEST(NativeDocument, ThumbnailAveragesItsFootprint) {
    RgbaImage src = RgbaImage::blank(4, 2);
    for (uint32_t x = 0; x < 4; ++x)
        for (uint32_t y = 0; y < 2; ++y) src.pixel(x, y)[0] = static_cast<uint8_t>(x * 10 + y);
    const RgbaImage t = thumbnail_box(src, 2, 1);
    EXPECT_EQ(t.pixel(0, 0)[0], (0 + 1 + 10 + 11) / 4);
    EXPECT_EQ(t.pixel(1, 0)[0], (20 + 21 + 30 + 31) / 4);
    EXPECT_EQ(thumbnail_box(src, 4, 2).pixels, src.pixels);
}

TEST(NativeDocument, EncodingIsTheSameOnOneThreadAndMany) {
    const Document doc = sample_document(600, 300);
    auto one = with_thread_count(1, [&] { return encode_layers_png(doc); });
    auto many = with_thread_count(8, [&] { return encode_layers_png(doc); });
    ASSERT_TRUE(one.ok() && many.ok());
    EXPECT_EQ(*one, *many);
    ASSERT_EQ(one->size(), 4u);
    EXPECT_FALSE((*one)[1].has_value());
    // Encoded straight from the tiles, byte for byte what the full picture would give.
    for (size_t i : {size_t{0}, size_t{2}, size_t{3}})
        EXPECT_EQ(*(*one)[i],
                  *encode_png(layer_to_image(doc.width, doc.height, doc.layers[i].tiles)))
            << i;
    // A layer whose tiles are all transparent still gets its picture.
    Document clear = document_new(64, 64);
    layer_tile_mut(clear.layers[0], 0, 0);
    auto pics = encode_layers_png(clear);
    ASSERT_TRUE(pics.ok());
    EXPECT_TRUE((*pics)[0].has_value());
}

TEST(NativeDocument, TemporaryNamesAreSiblingsAndUnique) {
    const auto a = save_temp_path("/x/drawing.ivelorn");
    const auto b = save_temp_path("/x/drawing.ivelorn");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), "/x");
    EXPECT_EQ(a.filename().string().rfind("drawing.ivelorn-tmp-", 0), 0u) << a;
    EXPECT_EQ(save_temp_path("/x/noext").filename().string().rfind("noext.ivelorn-tmp-", 0), 0u);
}

TEST(NativeDocument, TwoSavesToOnePathAtOnce) {
    TempDir dir;
    const auto path = dir / "both.ivelorn";
    const Document a = sample_document(500, 400);
    Document b = sample_document(500, 400);
    b.layers[0].name = "other";
    Status sa, sb;
    std::thread t1([&] { sa = save_document(a, path); });
    std::thread t2([&] { sb = save_document(b, path); });
    t1.join();
    t2.join();
    EXPECT_TRUE(sa.ok());
    EXPECT_TRUE(sb.ok());
    auto back = open_native_document(path);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_TRUE(back->layers[0].name == "Paper texture" || back->layers[0].name == "other");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

std::vector<std::string> save_temporaries(const std::filesystem::path& dir);

TEST(NativeDocument, UnwritableTargetsFailAndKeepTheOldFile) {
    TempDir dir;
    // A missing folder: "write" naming the target (not the temporary file), nothing created.
    const auto missing = dir / "no-such-folder" / "d.ivelorn";
    Status s = save_document(sample_document(), missing);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text(), "write " + missing.string() + ": " + std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
    // A "folder" that is a regular file (denied even to root).
    test::write_file(dir / "plain", {1, 2, 3});
    EXPECT_FALSE(save_document(sample_document(), dir / "plain" / "d.ivelorn").ok());
    // A target that cannot be replaced (a non-empty folder): the rename fails, and the complete
    // new archive goes with its temporary file like after any other failure.
    std::filesystem::create_directories(dir / "busy.ivelorn" / "inside");
    s = save_document(sample_document(), dir / "busy.ivelorn");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text(),
              "write " + (dir / "busy.ivelorn").string() + ": " + std::strerror(EISDIR));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "busy.ivelorn" / "inside"));
    EXPECT_EQ(save_temporaries(dir.path), std::vector<std::string>{});
}

// ---- Saves in a child process, killed or starved of disk. ----
//
// The child is this test program run again with only NativeSaveChild.Run selected and its task in
// the environment (a fresh process: the thread pool does not survive a bare fork).

// Child modes: IVELORN_SAVE_CHILD = "loop:<path>" saves a big drawing to <path> over and over;
// "fsize:<path>:<bytes>" saves once under a file-size limit and exits 0 when the save reported
// failure, 1 when it reported success.
TEST(NativeSaveChild, Run) {
    const char* task = std::getenv("IVELORN_SAVE_CHILD");
    if (!task) GTEST_SKIP() << "runs only as the child of another test";
    std::string t = task;
    if (t.rfind("loop:", 0) == 0) {
        const Document doc = sample_document(2000, 1500);
        std::FILE* ready = std::fopen((t.substr(5) + ".ready").c_str(), "w");
        std::fclose(ready);
        for (;;) (void)save_document(doc, t.substr(5));
    }
    if (t.rfind("fsize:", 0) == 0) {
        const size_t colon = t.rfind(':');
        const std::string path = t.substr(6, colon - 6);
        const Document doc = sample_document(600, 400);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = std::stoull(t.substr(colon + 1));
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::_Exit(save_document(doc, path).ok() ? 1 : 0);
    }
}

// The names in `dir` that look like save temporaries, sorted.
std::vector<std::string> save_temporaries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".ivelorn-tmp-") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

pid_t spawn_child(const std::string& task) {
    return test::spawn_self("NativeSaveChild.Run", "IVELORN_SAVE_CHILD", task);
}

// The moments of the child's first save at which it is killed, each seen from outside: its start
// (the drawing is being encoded), its temporary file opened, the temporary half written, and the
// new file in place (a later save is under way).
enum class KillAt { Start, TemporaryOpen, TemporaryHalf, Saved };

// Waits for the moment in the save of process `pid` to `path`, whose finished archive is
// `new_size` bytes; returns early once the first save is in place, however the moment was missed.
void wait_for(KillAt at, const std::filesystem::path& path, pid_t pid, uintmax_t new_size) {
    namespace fs = std::filesystem;
    const fs::path ready = path.string() + ".ready";
    // The child's first save writes through its first temporary.
    fs::path temporary = path;
    temporary.replace_extension("ivelorn-tmp");
    temporary += "-" + std::to_string(pid) + "-1";
    std::error_code ec;
    const auto saved = [&] { return fs::file_size(path, ec) == new_size; };
    for (;;) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            ADD_FAILURE() << "the saving child ended by itself";
            return;
        }
        if (fs::exists(ready)) {
            if (at == KillAt::Start || saved()) return;
            const uintmax_t written = fs::file_size(temporary, ec);
            if (!ec && (at == KillAt::TemporaryOpen ||
                        (at == KillAt::TemporaryHalf && written >= new_size / 2))) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

TEST(NativeDocument, KilledInTheMiddleOfASaveTheOldFileSurvives) {
    TempDir dir;
    const auto path = dir / "precious.ivelorn";
    ASSERT_TRUE(save_document(sample_document(200, 100), path).ok());
    const auto old_bytes = test::read_file(path);
    // What the child's save writes.
    ASSERT_TRUE(save_document(sample_document(2000, 1500), dir / "reference.ivelorn").ok());
    const auto new_bytes = test::read_file(dir / "reference.ivelorn");
    ASSERT_NE(new_bytes.size(), old_bytes.size());

    // Each moment once; then, should every kill have come after the first save was in place (a
    // loaded machine may keep this process waiting), the start again until one comes before.
    const KillAt moments[] = {KillAt::Start, KillAt::TemporaryOpen, KillAt::TemporaryHalf,
                              KillAt::Saved};
    int killed_midway = 0, kills = 0;
    for (int k = 0; k < 4 || (killed_midway == 0 && k < 20); ++k, ++kills) {
        const KillAt at = k < 4 ? moments[k] : KillAt::Start;
        std::filesystem::remove(path.string() + ".ready");
        const pid_t pid = spawn_child("loop:" + path.string());
        ASSERT_GT(pid, 0);
        wait_for(at, path, pid, new_bytes.size());
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto now = test::read_file(path);
        // Whole old or whole new, never anything in between.
        EXPECT_TRUE(now == old_bytes || now == new_bytes) << "kill " << k;
        if (at == KillAt::Saved) {
            EXPECT_EQ(now, new_bytes);
        }
        if (now == old_bytes) ++killed_midway;
        ASSERT_TRUE(save_document(sample_document(200, 100), path).ok());  // reset
        // The successful save removed what the killed one left behind.
        EXPECT_EQ(save_temporaries(dir.path), std::vector<std::string>{}) << "kill " << k;
    }
    std::printf("%d of %d kills came before the new file was in place\n", killed_midway, kills);
    EXPECT_GT(killed_midway, 0);
}

// Temporaries of processes that still run are never touched; those of ended ones go with the
// next successful save of the same target, and only of that target.
TEST(NativeDocument, ASaveRemovesOnlyStaleTemporariesOfItsTarget) {
    TempDir dir;
    const auto path = dir / "art.ivelorn";
    const pid_t ended = test::ended_process_id();
    const auto tmp_of = [&](const std::string& target, pid_t pid, int n) {
        return target + ".ivelorn-tmp-" + std::to_string(pid) + "-" + std::to_string(n);
    };
    const std::vector<std::string> kept = {
        tmp_of("art", ::getpid(), 7),   // this process's own, maybe a save in flight
        tmp_of("art", ::getppid(), 1),  // a running program's
        tmp_of("other", ended, 1),      // another target's
        "art.ivelorn-tmp-x-1",          // not of this program's making
    };
    for (const std::string& name : kept) test::write_file(dir / name, {1, 2, 3});
    test::write_file(dir / tmp_of("art", ended, 3), {1, 2, 3});
    test::write_file(dir / tmp_of("art", ended, 4), {});

    ASSERT_TRUE(save_document(sample_document(20, 10), path).ok());
    std::vector<std::string> want = kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(save_temporaries(dir.path), want);
}

TEST(NativeDocument, AFullDiskIsAnErrorAndTheOldFileSurvives) {
    TempDir dir;
    const auto path = dir / "full.ivelorn";
    ASSERT_TRUE(save_document(sample_document(200, 100), path).ok());
    const auto old_bytes = test::read_file(path);
    ASSERT_TRUE(save_document(sample_document(600, 400), dir / "reference.ivelorn").ok());
    const uint64_t full_size = std::filesystem::file_size(dir / "reference.ivelorn");
    std::filesystem::remove(dir / "reference.ivelorn");
    // Out of room at once, in the first header, in the middle, at the very last byte.
    for (uint64_t limit : {uint64_t{0}, uint64_t{20}, full_size / 2, full_size - 1}) {
        const pid_t pid = spawn_child("fsize:" + path.string() + ":" + std::to_string(limit));
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << limit;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a save past " << limit << " bytes reported success";
        EXPECT_EQ(test::read_file(path), old_bytes) << limit;
    }
    // No half-written temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

}  // namespace
}  // namespace ivelorn
