// Where an encoder's bytes go: a growing buffer in memory, or an open file through a buffer.
// Bytes already put may be patched in place, for lengths that are known only after what they
// count has been written; memory and file get the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/result.h"

namespace ivelorn {

struct ByteSink {
    int fd = -1;                  // -1: everything stays in `buffer`
    std::vector<uint8_t> buffer;  // in memory: the whole output; to a file: not yet written
    uint64_t flushed = 0;         // bytes already in the file
    Status status;                // the first write error; later writes are skipped

    static ByteSink to_memory() { return {}; }
    static ByteSink to_file(int fd);

    uint64_t offset() const { return flushed + buffer.size(); }
    void put(const void* data, size_t len);
    void put_u8(uint8_t v) { put(&v, 1); }
    void put_u16(uint16_t v);
    void put_u32(uint32_t v);
    // Overwrites bytes from `at` on, which must already have been put.
    void patch(uint64_t at, const void* data, size_t len);
    void patch_u32(uint64_t at, uint32_t v);
    // Writes out the buffered bytes (a file sink only); the first error of every put and patch.
    Status finish();
};

}  // namespace ivelorn
