/*
 * Opens ZIP archives from a file or from memory and reads single entries through libzip. Both ways
 * of opening make a libzip source and meet in open_source, which hands the archive to the returned
 * reader. Callers look up an index with find and pass it to read, read_prefix or declared_size.
 * Each read opens the entry afresh, so no read position is carried from one call to the next.
 * Faults from libzip become Errors through zip_message.
 */
#include "files/zip_reader.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/file_read.h"

namespace ivelorn {

namespace {

// libzip's words, except for the two faults users meet by name.
Error zip_message(zip_error_t* e) {
    switch (zip_error_code_zip(e)) {
        case ZIP_ER_CRC:
            return Error{"Invalid checksum", {}};
        case ZIP_ER_NOENT:
            return Error{"specified file not found in archive", {}};
        default:
            return Error{zip_error_strerror(e), {}};
    }
}

Error zip_message(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The message is made before zip_error_fini, because the text from zip_error_strerror can
    // belong to `e`.
    Error out = zip_message(&e);
    zip_error_fini(&e);
    return out;
}

// Closes an entry on the early returns, where the result of zip_fclose no longer matters. read
// closes by hand on success to see that result.
struct FileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Bounds of the read size in ZipReader::read: it grows from 64 KiB by doubling and stays at 16
// MiB.
constexpr size_t FIRST_CHUNK = size_t{64} << 10;
constexpr size_t MAX_CHUNK = size_t{16} << 20;

}  // namespace

void ZipReader::Close::operator()(zip* z) const {
    // Closes the archive without writing anything back and releases its source, and with it the
    // file that the source reads.
    zip_discard(z);
}

Result<ZipReader> ZipReader::open_file(const std::filesystem::path& path) {
    auto file = open_regular_file(path);
    if (!file) return file.error();
    FILE* f = ::fdopen(file->fd(), "rb");
    if (!f) return Error{std::strerror(errno), {}};
    // The FILE now owns the descriptor, so `file` must give it up or it would be closed twice.
    // When fdopen fails, `file` still owns it and closes it.
    file->release();
    zip_error_t err;
    zip_error_init(&err);
    // Covers the file from offset 0 to its end (-1). On success the source owns `f`; on failure
    // `f` is still ours to close.
    zip_source_t* src = zip_source_filep_create(f, 0, -1, &err);
    if (!src) std::fclose(f);
    return open_source(src, &err);
}

Result<ZipReader> ZipReader::open_memory(std::span<const uint8_t> bytes) {
    zip_error_t err;
    zip_error_init(&err);
    return open_source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err), &err);
}

Result<ZipReader> ZipReader::open_source(zip_source* src, zip_error* err) {
    // libzip takes over `src` only when the opening succeeds, which is why a failed one has to
    // free it here.
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, err) : nullptr;
    if (src && !za) zip_source_free(src);  // also closes a file it reads
    if (!za) {
        Error e = zip_message(err);
        zip_error_fini(err);
        return e;
    }
    zip_error_fini(err);
    ZipReader r;
    r.za_.reset(za);
    return r;
}

Result<uint64_t> ZipReader::find(const std::string& name) const {
    // Raw names, compared byte for byte and case-sensitively.
    const zip_int64_t i = zip_name_locate(za_.get(), name.c_str(), ZIP_FL_ENC_RAW);
    if (i < 0) return zip_message(ZIP_ER_NOENT);
    // An entry that cannot be opened (a compression method we lack, encryption) is not found
    // either; opening reads only its local header.
    std::unique_ptr<zip_file_t, FileClose> f(zip_fopen_index(za_.get(), uint64_t(i), 0));
    if (!f) return zip_message(zip_get_error(za_.get()));
    return static_cast<uint64_t>(i);
}

// Checks the size twice: a declared size above `cap` is refused before the entry is opened, and
// the loop counts the bytes that really arrive, in case the declaration is missing or too low.
Result<std::vector<uint8_t>> ZipReader::read(uint64_t index, uint64_t cap) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_.get(), index, 0, &st) != 0) return zip_message(zip_get_error(za_.get()));
    const auto too_large = [&] {
        const char* name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "?";
        return Error{
            "Memory limit exceeded",
            {"the entry " + std::string(name) + " holds more than " + byte_size_text(cap)}};
    };
    if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) return too_large();

    std::unique_ptr<zip_file_t, FileClose> f(zip_fopen_index(za_.get(), index, 0));
    if (!f) return zip_message(zip_get_error(za_.get()));
    std::vector<uint8_t> out;
    // The declared size is only a hint: reads start small and double with what really comes
    // out, so a lying header costs no more than the data behind it.
    size_t chunk = FIRST_CHUNK;
    // One byte more than declared, so a truthful small entry fits in the first read: 100 bytes
    // give a request of 101. The read after it returns 0 and ends the loop.
    if (st.valid & ZIP_STAT_SIZE)
        chunk = static_cast<size_t>(std::clamp<uint64_t>(st.size + 1, 1, FIRST_CHUNK));
    for (;;) {
        const size_t have = out.size();
        const uint64_t room = cap - have;
        // Ask for one byte past the cap, so that an over-long entry is noticed.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, room + 1));
        chunk = std::min(std::max(chunk, FIRST_CHUNK) * 2, MAX_CHUNK);
        out.resize(have + want);
        const zip_int64_t n = zip_fread(f.get(), out.data() + have, want);
        if (n < 0) return zip_message(zip_file_get_error(f.get()));
        // Cuts off the part of the buffer that zip_fread did not fill, so that out.size() is the
        // true count for the cap check and the next round.
        out.resize(have + static_cast<size_t>(n));
        if (n == 0) break;
        if (out.size() > cap) return too_large();
    }
    // Taken out of the unique_ptr first, so the entry is closed once only and an error reported by
    // the close still fails the read.
    zip_file_t* raw = f.release();
    if (int code = zip_fclose(raw); code != 0) return zip_message(code);
    return out;
}

std::optional<uint64_t> ZipReader::declared_size(uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return {};
    return st.size;
}

Result<std::vector<uint8_t>> ZipReader::read_prefix(uint64_t index, size_t n) const {
    std::unique_ptr<zip_file_t, FileClose> f(zip_fopen_index(za_.get(), index, 0));
    if (!f) return zip_message(zip_get_error(za_.get()));
    std::vector<uint8_t> out(n);
    size_t have = 0;
    // zip_fread may return less than asked for, so it is repeated until `n` bytes are there or the
    // entry ends. A shorter entry gives a shorter result, not an error.
    while (have < n) {
        const zip_int64_t got = zip_fread(f.get(), out.data() + have, n - have);
        if (got < 0) return zip_message(zip_file_get_error(f.get()));
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    out.resize(have);
    return out;
}

}  // namespace ivelorn
