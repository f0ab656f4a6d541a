// export_file:
// 1. ext = file_extension_lower(path).
// 2. "ivelorn": save_document (it has its own temporary sibling and rename).
// 3. "png": flatten the frame to flatten, encode it, write_file_replacing.
// 4. anything else: "unsupported file type ." followed by the extension.
#include "files/export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "engine/composite.h"
#include "files/file_extension.h"
#include "files/native_document.h"
#include "files/png_encode.h"

namespace ivelorn {
namespace {

Error errno_error(int err) {
    return Error{std::strerror(err), {}};
}

Status write_all(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_error(errno);
        }
        done += size_t(n);
    }
    while (::fsync(fd) != 0)
        if (errno != EINTR) return errno_error(errno);
    return {};
}

Status export_png(const Document& doc, const std::filesystem::path& path) {
    std::vector<uint8_t> png;
    try {
        auto encoded = encode_png(flatten_document(doc, frame_to_flatten(doc)));
        if (!encoded) return encoded.error();
        png = std::move(*encoded);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory", {}};
    }
    return write_file_replacing(path, png);
}

}  // namespace

Status write_file_replacing(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const std::filesystem::path tmp = save_temp_path(path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno_error(errno).wrap("cannot write " + tmp.string());
    Status written = write_all(fd, bytes);
    // After an interrupted close the descriptor is gone on Linux; never retry it.
    if (::close(fd) != 0 && errno != EINTR && written) written = errno_error(errno);
    if (written && ::rename(tmp.c_str(), path.c_str()) != 0) written = errno_error(errno);
    if (!written) {
        ::unlink(tmp.c_str());
        return written;
    }
    // Make the new name durable; a folder that cannot be synced is no failure of the export.
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

Status export_file(const Document& doc, const std::filesystem::path& path) {
    const std::string ext = file_extension_lower(path);
    if (ext == "ivelorn") return save_document(doc, path);
    if (ext == "png") return export_png(doc, path);
    return Error{"unsupported file type ." + ext, {}};
}

}  // namespace ivelorn
