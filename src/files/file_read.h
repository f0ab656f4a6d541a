// The one way this program reads a whole file into memory (documents, pictures, settings, QA
// scripts): opened without blocking, so a FIFO or a device never stalls the caller; only regular
// files are read; each use has its own cap, checked before anything is allocated and again while
// reading (the file may grow); nothing throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace ivelorn {

// How much one use may read, and the words that name the use in the error.
struct ReadLimit {
    uint64_t bytes = 0;
    std::string_view use;
};

// Pictures and PSD files: the largest canvas, uncompressed, with room for headers.
inline constexpr ReadLimit PICTURE_READ_LIMIT{uint64_t{2} << 30, "a picture"};
inline constexpr ReadLimit SETTINGS_READ_LIMIT{uint64_t{16} << 20, "settings"};
inline constexpr ReadLimit QA_SCRIPT_READ_LIMIT{uint64_t{16} << 20, "a QA script"};

// An open descriptor of a regular file, closed with the value.
class RegularFile {
  public:
    RegularFile() = default;
    RegularFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
    RegularFile(RegularFile&& o) noexcept : fd_(o.fd_), size_(o.size_) { o.fd_ = -1; }
    RegularFile& operator=(RegularFile&& o) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int fd() const { return fd_; }
    uint64_t size() const { return size_; }  // when opened
    // Hands the descriptor over; the value no longer closes it.
    int release();

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Opens `path` for reading. Errors: "NAME is a folder", "NAME is not a regular file" (FIFOs,
// sockets, devices), else the system's text ("No such file or directory", "Permission denied").
Result<RegularFile> open_regular_file(const std::filesystem::path& path);

// The whole content of the regular file at `path`, at most `limit.bytes` of it; a larger file
// gives "NAME is larger than 16 MiB, the limit for settings".
Result<std::vector<uint8_t>> read_file_bounded(const std::filesystem::path& path, ReadLimit limit);

// A file opened by read_file_start with its first bytes read, so that a reader can check the
// signature and the sizes its header declares before it reads the rest.
struct FileStart {
    RegularFile file;
    std::filesystem::path path;
    ReadLimit limit;
    std::vector<uint8_t> head;  // all of the file when it is shorter than asked
};

// Opens `path` as read_file_bounded does (its errors, the size limit included) and reads up to
// `head_bytes` from its start.
Result<FileStart> read_file_start(const std::filesystem::path& path, ReadLimit limit,
                                  size_t head_bytes);

// Up to `n` bytes of a started file from `offset` on (fewer where the file ends), without moving
// where read_file_rest goes on from.
Result<std::vector<uint8_t>> read_file_at(const FileStart& start, uint64_t offset, size_t n);

// The content of a started file, its head and the rest, within its limit: all of it, or its
// first `stop_at` bytes when the reader knows it needs no more.
Result<std::vector<uint8_t>> read_file_rest(FileStart start, uint64_t stop_at = UINT64_MAX);

// "16 MiB", "2 GiB": a byte count as the errors show it.
std::string byte_size_text(uint64_t bytes);

}  // namespace ivelorn
