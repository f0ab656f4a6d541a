// A small streaming ZIP writer over a file descriptor, for the native document.
//
// Every entry is written whole, its size and CRC-32 known before its local header, so no data
// descriptors are needed. All entries carry the same fixed metadata: DOS date 1980-01-01 00:00,
// file mode 0100644 made on Unix, no encryption, no padding, no comment. An entry larger than
// the plain format allows is refused; ZIP64 records are added only where the archive as a whole
// (an entry's offset, the directory's size or offset, the number of entries) passes the plain
// limits, so no offset is ever truncated.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace ivelorn {

enum class ZipMethod : uint16_t { Stored = 0, Deflated = 8 };

class ZipWriter {
  public:
    // Writes to `fd` from its current position on; the descriptor stays the caller's.
    explicit ZipWriter(int fd);

    // Writes one entry. `level` is the deflate level for Deflated entries.
    Status add_entry(std::string_view name, std::span<const uint8_t> data, ZipMethod method,
                     int level = 6);
    // Writes the central directory and the end records. Nothing may be added afterwards.
    Status finish();

  private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint64_t compressed = 0;
        uint64_t size = 0;
        uint64_t offset = 0;
        ZipMethod method = ZipMethod::Stored;
    };
    Status write_all(const uint8_t* data, size_t len);

    int fd_;
    uint64_t pos_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    std::vector<Entry> entries_;
};

}  // namespace ivelorn
