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

std::string display_name(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    return name.empty() ? path.string() : name.string();
}

Error too_large(const std::filesystem::path& path, ReadLimit limit) {
    return Error{display_name(path) + " is larger than " + byte_size_text(limit.bytes) +
                     ", the limit for " + std::string(limit.use),
                 {}};
}

}  // namespace

RegularFile& RegularFile::operator=(RegularFile&& o) noexcept {
    if (this != &o) {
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

Result<std::vector<uint8_t>> read_file_bounded(const std::filesystem::path& path, ReadLimit limit) {
    auto file = open_regular_file(path);
    if (!file) return file.error();
    if (file->size() > limit.bytes) return too_large(path, limit);
    try {
        std::vector<uint8_t> bytes;
        // One byte more than the size says, so that the end shows without a second buffer.
        bytes.resize(static_cast<size_t>(file->size()) + 1);
        size_t have = 0;
        for (;;) {
            if (have == bytes.size()) {
                if (have > limit.bytes) return too_large(path, limit);
                bytes.resize(std::min<uint64_t>(uint64_t{have} * 2, limit.bytes + 1));
            }
            const ssize_t n = ::read(file->fd(), bytes.data() + have, bytes.size() - have);
            if (n < 0) {
                if (errno == EINTR) continue;
                return system_error(errno);
            }
            if (n == 0) break;
            have += static_cast<size_t>(n);
        }
        if (have > limit.bytes) return too_large(path, limit);
        bytes.resize(have);
        return bytes;
    } catch (const std::bad_alloc&) {
        return Error{"Memory limit exceeded", {}};
    }
}

}  // namespace ivelorn
