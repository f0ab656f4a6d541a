// Reading ZIP archives through libzip, with bounded memory: entries are read in chunks up to a
// cap, whatever sizes the headers declare, and their bytes are handed over only after a clean
// read to the end of the entry (so the CRC-32 was checked).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/result.h"

struct zip;
struct zip_error;
struct zip_source;

namespace ivelorn {

class ZipReader {
  public:
    // Opens an archive file. A file that cannot be opened gives open_regular_file's message
    // (file_read.h); one that is no readable archive the ZIP reader's.
    static Result<ZipReader> open_file(const std::filesystem::path& path);
    // Opens an archive held in memory; the bytes must outlive the reader.
    static Result<ZipReader> open_memory(std::span<const uint8_t> bytes);

    // The index of the entry with exactly this name, or "specified file not found in archive";
    // an entry that cannot be opened gives the reader's reason ("Compression method not
    // supported", "No password provided").
    Result<uint64_t> find(const std::string& name) const;
    // The entry's whole data. A CRC-32 mismatch gives "Invalid checksum"; data beyond `cap`
    // bytes gives "Memory limit exceeded" ("the entry canvas.json holds more than 64 MiB").
    Result<std::vector<uint8_t>> read(uint64_t index, uint64_t cap) const;
    // The entry's size as the directory declares it (a hint, never trusted for memory), if any.
    std::optional<uint64_t> declared_size(uint64_t index) const;
    // Up to `n` bytes from the start of the entry, without reading the rest (so unchecked).
    Result<std::vector<uint8_t>> read_prefix(uint64_t index, size_t n) const;

  private:
    // The archive behind `src`, which is null when making it failed (the reason in `err`). A
    // source that holds no archive is freed. Finishes `err`.
    static Result<ZipReader> open_source(zip_source* src, zip_error* err);

    struct Close {
        void operator()(zip* z) const;
    };
    std::unique_ptr<zip, Close> za_;
};

}  // namespace ivelorn
