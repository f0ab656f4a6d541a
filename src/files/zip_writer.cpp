/*
 * Writes a ZIP archive front to back, without seeking back. add_entry computes the checksum and
 * compressed data in memory first, so the local header already holds the final sizes when it goes
 * out ahead of the data. pos_ counts the bytes written and supplies the offsets kept in entries_,
 * from which finish writes the central directory and the end records. finish must come last, and
 * after it, or after a failed write, both methods refuse to go on.
 */
#include "files/zip_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <limits>

#include "files/durable_write.h"

namespace ivelorn {

namespace {

// A fixed time stamp: no clock is read, so the time of saving leaves no difference in the
// archive's bytes.
constexpr uint16_t DOS_TIME = 0x0000;                // 00:00:00
constexpr uint16_t DOS_DATE = 0x0021;                // 1980-01-01
constexpr uint32_t EXTERNAL_ATTRS = 0100644u << 16;  // regular file, rw-r--r--
// The high byte 3 names Unix as the host system, which tells readers to take the upper half of
// EXTERNAL_ATTRS as a file mode.
constexpr uint16_t MADE_BY_UNIX = 3 << 8;
constexpr uint16_t VERSION_PLAIN = 20;
constexpr uint16_t VERSION_ZIP64 = 45;
constexpr uint32_t U32_MAX = 0xFFFFFFFFu;
constexpr uint16_t U16_MAX = 0xFFFFu;

// Collects header fields in the little-endian order ZIP requires, whatever the byte order of the
// machine: u32(0x04034b50) appends 50 4b 03 04.
struct Bytes {
    std::vector<uint8_t> b;
    void u16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void str(std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
};

uint32_t crc32_of(std::span<const uint8_t> data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const uint8_t* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // zlib takes lengths as uInt, which can be narrower than size_t, so the data goes in by
        // pieces of at most 1 GiB. Empty data skips the loop and gives 0.
        const uInt n = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(crc);
}

// Raw deflate (no zlib wrapper) of the whole buffer.
Result<std::vector<uint8_t>> deflate_raw(std::span<const uint8_t> data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Error{"cannot start the deflate stream", {}};
    std::vector<uint8_t> out(deflateBound(
        &z, static_cast<uLong>(std::min<size_t>(data.size(), std::numeric_limits<uLong>::max()))));
    const uint8_t* in = data.data();
    size_t in_left = data.size();
    int rc = Z_OK;
    size_t produced = 0;
    while (rc != Z_STREAM_END) {
        // Keeps avail_out above zero on each turn. The resize may move the buffer, so next_out is
        // set anew from `produced` and not carried over.
        if (produced == out.size()) out.resize(out.size() * 2 + 64);
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - produced, 1u << 30));
        const uInt chunk = static_cast<uInt>(std::min<size_t>(in_left, 1u << 30));
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = chunk;
        // Z_FINISH is given once the chunk is all that is left: 2.5 GiB go in as 1 and 1 GiB with
        // Z_NO_FLUSH, then 0.5 GiB with Z_FINISH. Empty input finishes at once, and later turns
        // that only drain output keep passing Z_FINISH, as zlib demands.
        rc = deflate(&z, chunk == in_left ? Z_FINISH : Z_NO_FLUSH);
        const size_t used = chunk - z.avail_in;
        in += used;
        in_left -= used;
        produced = static_cast<size_t>(z.next_out - out.data());
        // Z_BUF_ERROR only means that no progress was possible this time; the next turn offers
        // more room.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            deflateEnd(&z);
            return Error{"deflate failed", {}};
        }
    }
    deflateEnd(&z);
    out.resize(produced);
    return out;
}

}  // namespace

ZipWriter::ZipWriter(int fd) : fd_(fd) {
    // Offsets count from the descriptor's present position, so entries are located properly in a
    // file that already holds data. Where seeking is impossible, as on a pipe, lseek gives -1 and
    // counting starts at 0.
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    pos_ = here > 0 ? static_cast<uint64_t>(here) : 0;
}

Status ZipWriter::write_all(const uint8_t* data, size_t len) {
    Status s = write_fully(fd_, data, len);
    if (!s) {
        // Part of the data may have reached the file, so pos_ no longer matches it and later
        // offsets would be wrong. The flag closes the writer for good.
        failed_ = true;
        return s;
    }
    pos_ += len;
    return {};
}

Status ZipWriter::add_entry(std::string_view name, std::span<const uint8_t> data, ZipMethod method,
                            int level) {
    if (failed_ || finished_) return Error{"the archive can take no more entries", {}};
    if (name.size() > U16_MAX) return Error{"entry name too long", {}};
    // Entries are started without the large-file option: their sizes must fit the plain fields.
    if (data.size() >= U32_MAX) return Error{"large file option has not been set", {}};

    Entry e;
    e.name = std::string(name);
    e.method = method;
    e.size = data.size();
    e.crc = crc32_of(data);
    e.offset = pos_;

    std::vector<uint8_t> deflated;
    std::span<const uint8_t> payload = data;
    if (method == ZipMethod::Deflated) {
        auto d = deflate_raw(data, level);
        // Nothing has been written yet, so an entry that fails here leaves the archive as it was
        // and others can still be added.
        if (!d) return d.error();
        deflated = std::move(*d);
        payload = deflated;
    }
    e.compressed = payload.size();
    // Checked again because deflate makes incompressible data slightly larger, which can push a
    // size just under the limit over it.
    if (e.compressed >= U32_MAX) return Error{"large file option has not been set", {}};

    Bytes h;
    h.u32(0x04034b50);
    h.u16(VERSION_PLAIN);
    h.u16(0);  // flags
    h.u16(static_cast<uint16_t>(method));
    h.u16(DOS_TIME);
    h.u16(DOS_DATE);
    h.u32(e.crc);
    h.u32(static_cast<uint32_t>(e.compressed));
    h.u32(static_cast<uint32_t>(e.size));
    h.u16(static_cast<uint16_t>(name.size()));
    h.u16(0);  // extra field length
    h.str(name);
    if (Status s = write_all(h.b.data(), h.b.size()); !s) return s;
    if (Status s = write_all(payload.data(), payload.size()); !s) return s;
    // Recorded only after header and data are both written, so the directory never lists a partial
    // entry.
    entries_.push_back(std::move(e));
    return {};
}

Status ZipWriter::finish() {
    if (failed_ || finished_) return Error{"the archive can take no more entries", {}};
    const uint64_t cd_offset = pos_;
    Bytes cd;
    for (const Entry& e : entries_) {
        // An entry starting at 5 GiB (5368709120) doesn't fit 32 bits: its offset field gets
        // 0xFFFFFFFF and the real value goes into a 12-byte extra field, 2 for the id, 2 for the
        // length and 8 for the offset.
        const bool far = e.offset >= U32_MAX;
        cd.u32(0x02014b50);
        cd.u16(MADE_BY_UNIX | (far ? VERSION_ZIP64 : VERSION_PLAIN));
        cd.u16(far ? VERSION_ZIP64 : VERSION_PLAIN);
        cd.u16(0);
        cd.u16(static_cast<uint16_t>(e.method));
        cd.u16(DOS_TIME);
        cd.u16(DOS_DATE);
        cd.u32(e.crc);
        cd.u32(static_cast<uint32_t>(e.compressed));
        cd.u32(static_cast<uint32_t>(e.size));
        cd.u16(static_cast<uint16_t>(e.name.size()));
        cd.u16(far ? 12 : 0);  // extra field length
        cd.u16(0);             // comment length
        cd.u16(0);             // disk number
        cd.u16(0);             // internal attributes
        cd.u32(EXTERNAL_ATTRS);
        cd.u32(far ? U32_MAX : static_cast<uint32_t>(e.offset));
        cd.str(e.name);
        if (far) {  // ZIP64 extended information: only the offset overflows
            cd.u16(0x0001);
            cd.u16(8);
            cd.u64(e.offset);
        }
    }
    const uint64_t cd_size = cd.b.size();
    const uint64_t count = entries_.size();
    // The limits themselves count as overflow, being the markers that send a reader to the ZIP64
    // record: 65534 entries still fit the plain end record, 65535 do not.
    const bool zip64 = count >= U16_MAX || cd_size >= U32_MAX || cd_offset >= U32_MAX;
    Bytes end;
    if (zip64) {
        const uint64_t record_offset = cd_offset + cd_size;
        end.u32(0x06064b50);
        // The fields after this one: 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8 = 44. Adding a field means
        // changing it.
        end.u64(44);  // size of the rest of this record
        end.u16(MADE_BY_UNIX | VERSION_ZIP64);
        end.u16(VERSION_ZIP64);
        end.u32(0);
        end.u32(0);
        end.u64(count);
        end.u64(count);
        end.u64(cd_size);
        end.u64(cd_offset);
        end.u32(0x07064b50);  // locator
        end.u32(0);
        // Readers find the plain end record first, then this locator right before it, and through
        // this offset the ZIP64 record, which begins where the directory ends.
        end.u64(record_offset);
        end.u32(1);
    }
    end.u32(0x06054b50);
    end.u16(0);
    end.u16(0);
    // Each value too large for its plain field is replaced by the marker on its own; the others
    // keep their real values even when the ZIP64 record is present.
    const uint16_t count16 = count >= U16_MAX ? U16_MAX : static_cast<uint16_t>(count);
    end.u16(count16);
    end.u16(count16);
    end.u32(cd_size >= U32_MAX ? U32_MAX : static_cast<uint32_t>(cd_size));
    end.u32(cd_offset >= U32_MAX ? U32_MAX : static_cast<uint32_t>(cd_offset));
    end.u16(0);  // comment length
    cd.b.insert(cd.b.end(), end.b.begin(), end.b.end());
    if (Status s = write_all(cd.b.data(), cd.b.size()); !s) return s;
    finished_ = true;
    return {};
}

}  // namespace ivelorn
