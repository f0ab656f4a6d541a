/*
 * Opens regular files and reads them into memory under a size limit, giving system failures back
 * as Error values. read_file_start opens and checks the file and reads its head; read_file_rest
 * then takes the FileStart by value and goes on from the descriptor's position, which is just past
 * the head. read_file_at may be called in between, as pread leaves that position alone.
 * read_file_bounded is the two steps with an empty head.
 */
#include "files/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace ivelorn {

namespace {

Error system_error(int err) {
    return Error{std::strerror(err), {}};
}

// A path such as "dir/" has an empty file name, so the whole path is shown instead.
std::string display_name(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    return name.empty() ? path.string() : name.string();
}

Error too_large(const std::filesystem::path& path, ReadLimit limit) {
    return Error{display_name(path) + " is larger than " + byte_size_text(limit.bytes) +
                     ", the limit for " + std::string(limit.use),
                 {}};
}

// Reads into [at, at + n) until it is full or the file ends; gives the count read.
Result<size_t> read_fully(int fd, uint8_t* at, size_t n) {
    size_t have = 0;
    // read may give fewer bytes than asked before the end, so only 0 counts as the end. A call
    // interrupted by a signal (EINTR) is made again.
    while (have < n) {
        const ssize_t got = ::read(fd, at + have, n - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    return have;
}

}  // namespace

RegularFile& RegularFile::operator=(RegularFile&& o) noexcept {
    if (this != &o) {
        // The descriptor held so far is closed first, or it would leak; o is then left with -1, so
        // its destructor closes nothing.
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        size_ = o.size_;
        o.fd_ = -1;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

int RegularFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string byte_size_text(uint64_t bytes) {
    constexpr uint64_t MIB = uint64_t{1} << 20;
    constexpr uint64_t GIB = uint64_t{1} << 30;
    // GiB is for whole multiples only: 1.5 GiB shows as "1536 MiB". MiB rounds down.
    if (bytes >= GIB && bytes % GIB == 0) return std::to_string(bytes / GIB) + " GiB";
    if (bytes >= MIB) return std::to_string(bytes / MIB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

Result<RegularFile> open_regular_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one forever.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return system_error(errno);
    // Takes ownership before the checks, so that each early return below closes fd.
    RegularFile file(fd, 0);
    struct stat st;
    if (::fstat(fd, &st) != 0) return system_error(errno);
    if (S_ISDIR(st.st_mode)) return Error{display_name(path) + " is a folder", {}};
    if (!S_ISREG(st.st_mode)) return Error{display_name(path) + " is not a regular file", {}};
    // Regular files never block; reads go back to the ordinary mode all the same.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return RegularFile(file.release(), static_cast<uint64_t>(st.st_size));
}

Result<FileStart> read_file_start(const std::filesystem::path& path, ReadLimit limit,
                                  size_t head_bytes) {
    auto file = open_regular_file(path);
    if (!file) return file.error();
    if (file->size() > limit.bytes) return too_large(path, limit);
    FileStart start{std::move(*file), path, limit, {}};
    try {
        start.head.resize(std::min<uint64_t>(head_bytes, limit.bytes));
        auto got = read_fully(start.file.fd(), start.head.data(), start.head.size());
        if (!got) return got.error();
        // A file shorter than asked leaves a shorter head, without the zeros that resize put in.
        start.head.resize(*got);
    } catch (const std::bad_alloc&) {
        return Error{"Memory limit exceeded", {}};
    }
    return start;
}

Result<std::vector<uint8_t>> read_file_at(const FileStart& start, uint64_t offset, size_t n) {
    std::vector<uint8_t> bytes(n);
    size_t have = 0;
    // The offset advances with have, since pread does not move the descriptor's own position.
    while (have < n) {
        const ssize_t got = ::pread(start.file.fd(), bytes.data() + have, n - have,
                                    static_cast<off_t>(offset + have));
        if (got < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

Result<std::vector<uint8_t>> read_file_rest(FileStart start, uint64_t stop_at) {
    try {
        std::vector<uint8_t> bytes = std::move(start.head);
        // The head already holds enough, so it is cut and nothing more is read.
        if (bytes.size() >= stop_at) {
            bytes.resize(static_cast<size_t>(stop_at));
            return bytes;
        }
        // One byte more than the limit, so that a file past it shows.
        const uint64_t most = std::min(stop_at, start.limit.bytes + 1);
        size_t have = bytes.size();
        // One byte more than the size says, so that the end shows without a second buffer.
        bytes.resize(std::min<uint64_t>(std::max<uint64_t>(start.file.size(), have) + 1, most));
        // With no head and no stop_at, a 100-byte file gets a 101-byte buffer: the first pass
        // reads 100, the buffer is not full, and the loop ends. A file with more bytes than its
        // size said fills the buffer and goes round again.
        for (;;) {
            auto got = read_fully(start.file.fd(), bytes.data() + have, bytes.size() - have);
            if (!got) return got.error();
            have += *got;
            if (have < bytes.size() || have >= stop_at) break;  // the end of the file, or enough
            if (have > start.limit.bytes) return too_large(start.path, start.limit);
            // Here have is at least 1, within the limit and below stop_at, so it is below most and
            // the buffer grows on each pass.
            bytes.resize(std::min<uint64_t>(uint64_t{have} * 2, most));
        }
        bytes.resize(have);
        return bytes;
    } catch (const std::bad_alloc&) {
        return Error{"Memory limit exceeded", {}};
    }
}

Result<std::vector<uint8_t>> read_file_bounded(const std::filesystem::path& path, ReadLimit limit) {
    auto start = read_file_start(path, limit, 0);
    if (!start) return start.error();
    return read_file_rest(std::move(*start));
}
}  // namespace ivelorn
