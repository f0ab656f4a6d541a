// Helpers shared by the native document tests: painted test documents and small file utilities.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/document.h"
#include "engine/image.h"
#include "engine/layer_ops.h"

extern char** environ;

namespace ivelorn::test {

// A fresh, empty folder under the system's temporary folder, removed by the destructor.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("ivelorn-native-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// Deterministic straight-alpha content: smooth colour, a soft disc of alpha, the rest clear.
inline RgbaImage painted_image(uint32_t w, uint32_t h, uint32_t seed) {
    RgbaImage img = RgbaImage::blank(w, h);
    const double cx = w * (0.3 + 0.1 * (seed % 5)), cy = h * 0.5, r = std::min(w, h) * 0.4 + 2;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            if (d >= r) continue;
            uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1u, w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1u, h - 1));
            p[2] = static_cast<uint8_t>(seed * 40 + (x ^ y));
            p[3] = static_cast<uint8_t>(d < r - 8 ? 255 - (seed & 3) : 20 + (x * 7 + y) % 200);
        }
    return img;
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Output and exit status of a shell command.
inline std::pair<std::string, int> run(const std::string& cmd) {
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return {"", -1};
    std::string text;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    return {text, ::pclose(p)};
}

// Starts this test program again running only the test `test_name` (a fresh process: the thread
// pool does not survive a bare fork), with `var`=`value` added to the environment: the child's
// task. Returns its process id, or -1.
inline pid_t spawn_self(const std::string& test_name, const std::string& var,
                        const std::string& value) {
    std::vector<std::string> envs = {var + "=" + value};
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with(var + "=")) envs.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test_name;
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

// The id of a process that has ended (and been waited for): what a program killed during a save
// leaves in its temporaries' names.
inline pid_t ended_process_id() {
    const pid_t pid = ::fork();
    if (pid == 0) std::_Exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

inline bool have_tool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace ivelorn::test
