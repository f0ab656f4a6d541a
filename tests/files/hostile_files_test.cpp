// Hostile and broken files, each opened in a child process under an address-space limit, with the
// child's peak memory checked: every one gives a clear error or a correct open, never an abort, a
// hang or memory beyond its need.
//
// The child is this test program run again with only HostileFileChild.Run selected and its file
// in the environment (a fresh process: the thread pool does not survive a bare fork).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/native_document.h"
#include "files/open.h"
#include "files/png_encode.h"
#include "files/psd_builder.h"
#include "files/zip_writer.h"
#include "native_test_util.h"

extern char** environ;

namespace ivelorn {
namespace {

using test::TempDir;

constexpr const char* CHILD_VAR = "IVELORN_HOSTILE_CHILD";
constexpr uint64_t ADDRESS_LIMIT = uint64_t{2} << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;  // the shadow memory needs far more address space than any limit
#else
constexpr bool SANITIZED = false;
#endif

std::vector<uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

struct Entry {
    std::string name;
    std::vector<uint8_t> data;
    ZipMethod method = ZipMethod::Stored;
};

void write_zip(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ZipWriter zip(fd);
    for (const Entry& e : entries) ASSERT_TRUE(zip.add_entry(e.name, e.data, e.method, 1).ok());
    ASSERT_TRUE(zip.finish().ok());
    ::close(fd);
}

// canvas.json of a w x h canvas with `count` layers, each naming `file` (a '#' in it becomes the
// layer's index), at `opacity` (JSON text).
std::string canvas_json(uint32_t w, uint32_t h, size_t count, const std::string& file,
                        const std::string& opacity = "1.0") {
    std::string s = "{\"version\": 1, \"width\": " + std::to_string(w) +
                    ", \"height\": " + std::to_string(h) +
                    ", \"paper\": null, \"active\": 0, \"layers\": [";
    for (size_t i = 0; i < count; ++i) {
        std::string name = file;
        if (const size_t at = name.find('#'); at != std::string::npos)
            name.replace(at, 1, std::to_string(i));
        s += std::string(i ? ", " : "") + "{\"name\": \"L\", \"opacity\": " + opacity +
             ", \"visible\": true, \"blend\": \"Normal\", \"file\": \"" + name + "\"}";
    }
    return s + "]}";
}

std::vector<uint8_t> opaque_png(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(size_t{w} * h * 4, 0xC0);
    return *encode_png(w, h, px);
}

// A PNG chunk of this type and body, its CRC right.
void add_chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(body.size() >> shift));
    const size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    const uint32_t crc = uint32_t(::crc32(0, png.data() + at, uInt(png.size() - at)));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(uint8_t(crc >> shift));
}

// The signature and IHDR chunk of a PNG of w x h (8-bit RGBA).
std::vector<uint8_t> png_head(uint32_t w, uint32_t h, bool interlaced = false) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, ihdr;
    for (const uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(uint8_t(v >> shift));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, uint8_t(interlaced)});
    add_chunk(png, "IHDR", ihdr);
    return png;
}

// `mib` MiB of zeros as the start of a zlib stream, made fast: one deflated MiB repeated, each
// ending in a full flush, after which nothing refers back.
std::vector<uint8_t> deflated_zeros(size_t mib) {
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> zeros(size_t{1} << 20), first(compressBound(uLong(zeros.size())));
    std::vector<uint8_t> next = first;
    for (std::vector<uint8_t>* out : {&first, &next}) {
        z.next_in = zeros.data(), z.avail_in = uInt(zeros.size());
        z.next_out = out->data(), z.avail_out = uInt(out->size());
        deflate(&z, Z_FULL_FLUSH);
        out->resize(out->size() - z.avail_out);
    }
    deflateEnd(&z);
    for (size_t i = 1; i < mib; ++i) first.insert(first.end(), next.begin(), next.end());
    return first;
}

// What the child found, as one line: "ok <layers> <first opacity> <tiles shared>" or the error
// with its causes.
std::string describe(const Result<Document>& r) {
    if (!r) {
        std::string s = "error: " + r.error().message;
        for (const std::string& c : r.error().causes) s += ": " + c;
        return s;
    }
    bool shared = r->layers.size() > 1;
    for (const Layer& l : r->layers) {
        for (const auto& [key, tile] : l.tiles) {
            const Tile* first = tile_get(r->layers[0].tiles, key);
            shared = shared && first == tile.get();
        }
    }
    return "ok " + std::to_string(r->layers.size()) + " " + std::to_string(r->layers[0].opacity) +
           (shared ? " shared" : "");
}

// The peak resident memory of this process since it started: VmHWM belongs to the program's own
// memory map, unlike the rusage figure, which keeps the parent's peak across the exec.
uint64_t peak_resident_bytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

TEST(HostileFileChild, Run) {
    const char* task = std::getenv(CHILD_VAR);
    if (!task) GTEST_SKIP() << "runs only as the child of another test";
    if (!SANITIZED) {
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = ADDRESS_LIMIT;
        ::setrlimit(RLIMIT_AS, &lim);
    }
    const std::filesystem::path path = task;
    const std::string line = describe(open_document(path));
    std::ofstream(path.string() + ".result") << line << "\n" << peak_resident_bytes() << "\n";
    std::_Exit(0);
}

struct ChildRun {
    int status = -1;
    uint64_t peak_bytes = 0;
    std::string result;
};

ChildRun open_in_child(const std::filesystem::path& path) {
    std::vector<std::string> envs = {std::string(CHILD_VAR) + "=" + path.string()};
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with(std::string(CHILD_VAR) + "=")) envs.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=HostileFileChild.Run";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return run;
    ::waitpid(pid, &run.status, 0);
    std::ifstream in(path.string() + ".result");
    std::getline(in, run.result);
    in >> run.peak_bytes;
    return run;
}

TEST(HostileFiles, EachGivesAClearErrorOrACorrectOpenWithinItsMemory) {
    TempDir dir;
    const auto at = [&](const std::string& name) { return dir / name; };
    constexpr uint64_t MIB = uint64_t{1} << 20;

    // Folders and special files under every road.
    for (const char* name : {"folder.png", "folder.psd", "folder", "folder.ivelorn"})
        std::filesystem::create_directory(at(name));
    ASSERT_EQ(::mkfifo(at("fifo.ivelorn").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(at("fifo.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", at("zero.png"));
    std::filesystem::create_symlink("/dev/zero", at("zero.psd"));
    // A sparse 9 GB file costs nothing on disk.
    for (const char* name : {"huge.psd", "huge.ivelorn"}) {
        const int fd = ::open(at(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{9} << 30), 0);
        ::close(fd);
    }
    // 16 layers naming one entry of 256 MiB, a PNG header and then zeros, deflated to 250 KB:
    // read more than once it would not fit under the limit.
    {
        std::vector<uint8_t> bomb = opaque_png(4096, 4096);
        bomb.resize(40);
        bomb.resize(256 * MIB, 0);
        write_zip(at("bomb.ivelorn"),
                  {{"canvas.json", bytes_of(canvas_json(4096, 4096, 16, "layer-0.png"))},
                   {"layer-0.png", std::move(bomb), ZipMethod::Deflated}});
    }
    // 64 layers naming one opaque picture that covers the canvas: one layer's memory, not 64.
    write_zip(at("shared.ivelorn"),
              {{"canvas.json", bytes_of(canvas_json(4096, 4096, 64, "layer-0.png"))},
               {"layer-0.png", opaque_png(4096, 4096), ZipMethod::Deflated}});
    // Layers of their own, each 64 MiB of tiles: 8 fit under the limit, 40 do not.
    {
        const std::vector<uint8_t> png = opaque_png(4096, 4096);
        for (const auto& [name, count] : std::vector<std::pair<std::string, size_t>>{
                 {"distinct-8.ivelorn", 8}, {"distinct-40.ivelorn", 40}}) {
            std::vector<Entry> entries = {
                {"canvas.json", bytes_of(canvas_json(4096, 4096, count, "layer-#.png"))}};
            for (size_t i = 0; i < count; ++i)
                entries.push_back({"layer-" + std::to_string(i) + ".png", png});
            write_zip(at(name), entries);
        }
    }
    // Files that their first bytes refuse or bound, though the size limit would let them be read
    // whole: 2 GiB of nothing; a PNG header declaring 100000 x 100000 pixels, or one pixel, in
    // front of nothing; a 16 x 16 PSD followed by nothing, whose header says where it ends.
    std::vector<uint8_t> psd_16;
    {
        test::TestPsd psd;
        psd.width = psd.height = 16;
        psd.no_layer_section = true;
        psd_16 = test::build_psd(psd);
    }
    for (const auto& [name, head] : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
             {"sparse.psd", {}},
             {"sparse.png", {}},
             {"sparse-huge.png", png_head(100000, 100000)},
             {"sparse-pixel.png", png_head(1, 1)},
             {"sparse-16.psd", psd_16}}) {
        const int fd = ::open(at(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
        ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
        ::close(fd);
    }
    // 300 layers one row high across a 16384-pixel canvas: 500 KB of file, 4800 MiB of tiles.
    {
        test::TestLayer row;
        row.right = 16384;
        row.bottom = 1;
        row.channels = {{0, test::zip_channel(std::vector<uint8_t>(16384, 0xFF))}};
        test::TestPsd psd;
        psd.width = 16384;
        psd.height = 1;
        psd.layer_info = test::layer_info(std::vector<test::TestLayer>(300, row));
        const std::vector<uint8_t> bytes = test::build_psd(psd);
        std::ofstream(at("row-layers.psd"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A layer entry whose PNG header declares one pixel, then a chunk of 100 MiB of zeros: the
    // entry is read no further than a 1 x 1 PNG can need.
    {
        std::vector<uint8_t> png = png_head(1, 1);
        const std::vector<uint8_t> chunk = {0x06, 0x40, 0, 0, 't', 'E', 'X', 't'};
        png.insert(png.end(), chunk.begin(), chunk.end());
        png.resize(png.size() + (100 * MIB), 0);
        write_zip(at("long-chunk.ivelorn"),
                  {{"canvas.json", bytes_of(canvas_json(8, 8, 1, "layer-0.png"))},
                   {"layer-0.png", std::move(png), ZipMethod::Deflated}});
    }
    // An entry that inflates to more than the archive says it holds.
    {
        std::vector<uint8_t> png = opaque_png(64, 64);
        const uint32_t real_size = uint32_t(png.size());
        write_zip(at("lying-size.ivelorn"),
                  {{"canvas.json", bytes_of(canvas_json(64, 64, 1, "layer-0.png"))},
                   {"layer-0.png", std::move(png), ZipMethod::Deflated}});
        std::fstream f(at("lying-size.ivelorn"), std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> zip((std::istreambuf_iterator<char>(f)), {});
        // The uncompressed size in the local header (at 22) and in the directory (at 24).
        const auto patch = [&](std::string_view signature, size_t field) {
            for (size_t i = 0; i + 46 < zip.size(); ++i) {
                if (std::string_view(zip.data() + i, 4) != signature) continue;
                uint32_t size = 0;
                std::memcpy(&size, zip.data() + i + field, 4);
                if (size != real_size) continue;
                const uint32_t lie = real_size / 2;
                std::memcpy(zip.data() + i + field, &lie, 4);
            }
        };
        patch("PK\3\4", 22);
        patch("PK\1\2", 24);
        f.seekp(0);
        f.write(zip.data(), std::streamsize(zip.size()));
    }
    // An interlaced 16384 x 16384 layer whose 530 KB of image data inflate to half what its rows
    // need: refused before its gigabyte of rows is taken.
    {
        std::vector<uint8_t> png = png_head(16384, 16384, true);
        add_chunk(png, "IDAT", deflated_zeros(512));
        add_chunk(png, "IEND", {});
        write_zip(at("interlaced-short.ivelorn"),
                  {{"canvas.json", bytes_of(canvas_json(16384, 16384, 1, "layer-0.png"))},
                   {"layer-0.png", std::move(png)}});
    }
    write_zip(at("many.ivelorn"),
              {{"canvas.json", bytes_of(canvas_json(64, 64, 10000, "layer-0.png"))},
               {"layer-0.png", opaque_png(64, 64)}});
    for (const auto& [name, opacity] :
         std::vector<std::pair<std::string, std::string>>{{"opacity-big.ivelorn", "1e10"},
                                                          {"opacity-negative.ivelorn", "-3"},
                                                          {"opacity-nan.ivelorn", "NaN"}})
        write_zip(at(name),
                  {{"canvas.json", bytes_of(canvas_json(8, 8, 1, "layer-0.png", opacity))},
                   {"layer-0.png", opaque_png(8, 8)}});
    write_zip(at("jpeg-layer.ivelorn"),
              {{"canvas.json", bytes_of(canvas_json(8, 8, 1, "layer-3.png"))},
               {"layer-3.png", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}}});
    write_zip(at("cut-layer.ivelorn"),
              {{"canvas.json", bytes_of(canvas_json(8, 8, 1, "layer-0.png"))},
               {"layer-0.png", [] {
                    std::vector<uint8_t> png = opaque_png(8, 8);
                    png.resize(png.size() - 20);
                    return png;
                }()}});

    struct Case {
        const char* file;
        std::string want;     // the start of the child's result line
        uint64_t peak_limit;  // the child's peak resident memory
    } cases[] = {
        {"folder.png", "error: read " + at("folder.png").string() + ": folder.png is a folder",
         200 * MIB},
        {"folder.psd", "error: folder.psd is a folder", 200 * MIB},
        {"folder", "error: read " + at("folder").string() + ": folder is a folder", 200 * MIB},
        {"folder.ivelorn", "error: folder.ivelorn is a folder", 200 * MIB},
        {"fifo.ivelorn", "error: fifo.ivelorn is not a regular file", 200 * MIB},
        {"fifo.png", "error: read " + at("fifo.png").string() + ": fifo.png is not a regular file",
         200 * MIB},
        {"zero.png", "error: read " + at("zero.png").string() + ": zero.png is not a regular file",
         200 * MIB},
        {"zero.psd", "error: zero.psd is not a regular file", 200 * MIB},
        {"huge.psd", "error: huge.psd is larger than 2 GiB, the limit for a picture", 200 * MIB},
        {"huge.ivelorn", "error: ", 200 * MIB},
        {"sparse.psd", "error: not a PSD file", 200 * MIB},
        {"sparse.png", "error: The image format could not be determined", 200 * MIB},
        {"sparse-huge.png", "error: Memory limit exceeded", 200 * MIB},
        {"sparse-pixel.png", "error: bad chunk name", 200 * MIB},
        {"sparse-16.psd", "ok 1 1.000000", 200 * MIB},
        // Refused by the budget under the limit; left out under the address sanitizer, as
        // distinct-40 below.
        {"row-layers.psd", "error: the layers need 4800 MiB of memory", 200 * MIB},
        {"long-chunk.ivelorn", "error: layer-0.png is a damaged PNG image: more data than",
         100 * MIB},
        {"lying-size.ivelorn", "error: layer-0.png is longer than the archive says", 200 * MIB},
        {"interlaced-short.ivelorn",
         "error: layer-0.png is a damaged PNG image: image data too short for 16384 × 16384 pixels",
         200 * MIB},
        {"bomb.ivelorn", "error: layer-0.png is a damaged PNG image", 700 * MIB},
        {"shared.ivelorn", "ok 64 1.000000 shared", 400 * MIB},
        {"many.ivelorn", "ok 10000 1.000000 shared", 300 * MIB},
        {"distinct-8.ivelorn", "ok 8 1.000000", 800 * MIB},
        // Refused by the budget under the limit; without it (under the address sanitizer) the
        // machine's memory is the budget, and the case is left out.
        {"distinct-40.ivelorn", "error: Memory limit exceeded", 1900 * MIB},
        {"opacity-big.ivelorn", "ok 1 1.000000", 200 * MIB},
        {"opacity-negative.ivelorn", "ok 1 0.000000", 200 * MIB},
        {"opacity-nan.ivelorn", "error: expected value at line 1", 200 * MIB},
        {"jpeg-layer.ivelorn", "error: layer-3.png is not a PNG image", 200 * MIB},
        {"cut-layer.ivelorn", "error: layer-0.png is a damaged PNG image", 200 * MIB},
    };
    for (const Case& c : cases) {
        const std::string_view file = c.file;
        if (SANITIZED && (file == "distinct-40.ivelorn" || file == "row-layers.psd")) continue;
        const auto t0 = std::chrono::steady_clock::now();
        const ChildRun run = open_in_child(at(c.file));
        std::printf("%s: %s, peak %llu MiB, %.2f s\n", c.file, run.result.c_str(),
                    static_cast<unsigned long long>(run.peak_bytes / MIB),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << c.file << " ended with status " << run.status;
        EXPECT_EQ(run.result.substr(0, c.want.size()), c.want) << c.file << ": " << run.result;
        if (!SANITIZED) {
            EXPECT_LT(run.peak_bytes, c.peak_limit) << c.file;
        }
    }
}

}  // namespace
}  // namespace ivelorn
