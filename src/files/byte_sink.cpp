/*
 * Gathers encoder output in memory when fd is negative, or passes it to a file through a buffer.
 * `flushed` counts the bytes that have left the buffer, which lets a patch find where an earlier
 * position now lives. The first error stays in `status` and stops further file writes, so callers
 * can keep putting data and learn the outcome from finish(), which also writes the last buffered
 * bytes.
 */
#include "files/byte_sink.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "files/durable_write.h"

namespace ivelorn {
namespace {

// A file sink writes out in pieces of this size.
constexpr size_t FILE_BUFFER = size_t{1} << 20;

}  // namespace

ByteSink ByteSink::to_file(int fd) {
    ByteSink s;
    s.fd = fd;
    s.buffer.reserve(FILE_BUFFER);
    return s;
}

void ByteSink::put(const void* data, size_t len) {
    const auto* p = static_cast<const uint8_t*>(data);
    // With 1000000 bytes buffered, a piece of 100000 would pass 1048576, so the buffer is written
    // out first and the piece then starts a new one.
    if (fd >= 0 && buffer.size() + len > FILE_BUFFER) {
        if (status.ok()) status = write_fully(fd, buffer.data(), buffer.size());
        // Advances even after a failed write, so positions still match the buffer.
        flushed += buffer.size();
        buffer.clear();
        // The buffer is empty here, so writing a large piece directly keeps the order.
        if (len >= FILE_BUFFER) {
            if (status.ok()) status = write_fully(fd, p, len);
            flushed += len;
            return;
        }
    }
    // Encoders call this from inside C libraries, where no exception may pass.
    try {
        buffer.insert(buffer.end(), p, p + len);
    } catch (const std::bad_alloc&) {
        if (status.ok()) status = Error{"out of memory", {}};
    }
}

// High byte first, unlike the BMP writer's fields.
void ByteSink::put_u16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    put(b, 2);
}

void ByteSink::put_u32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    put(b, 4);
}

void ByteSink::patch(uint64_t at, const void* data, size_t len) {
    if (len == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    // The part still in the buffer is overwritten there, the part already in the file in place.
    if (at + len > flushed) {
        // The range must already have been put. With flushed = 100, at = 98 and len = 4, the last
        // two bytes go to the buffer's start and len drops to 2 for the file. With nothing
        // flushed, len becomes 0.
        const uint64_t from = std::max(at, flushed);
        std::memcpy(buffer.data() + (from - flushed), p + (from - at), size_t(at + len - from));
        len = size_t(std::min(at + len, flushed) - std::min(at, flushed));
    }
    while (len > 0 && status.ok()) {
        // pwrite leaves the file offset alone, so later appends continue at the end. It may write
        // less than asked, hence the loop; a return of 0 counts as an I/O error rather than
        // retrying forever.
        const ssize_t n = ::pwrite(fd, p, len, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            status = Error{std::strerror(n < 0 ? errno : EIO), {}};
            break;
        }
        p += n;
        at += uint64_t(n);
        len -= size_t(n);
    }
}

void ByteSink::patch_u32(uint64_t at, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    patch(at, b, 4);
}

Status ByteSink::finish() {
    if (fd >= 0 && !buffer.empty()) {
        if (status.ok()) status = write_fully(fd, buffer.data(), buffer.size());
        flushed += buffer.size();
        buffer.clear();
    }
    return status;
}

}  // namespace ivelorn
