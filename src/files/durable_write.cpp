#include "files/durable_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "os/logging.h"

namespace ivelorn {
namespace {

// As many symbolic links as Linux follows in one path.
constexpr int MAX_LINK_HOPS = 40;

Error system_error(int err) {
    return Error{std::strerror(err), {}};
}

// 0 or the errno of fsync.
int fsync_errno(int fd) {
    while (::fsync(fd) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// Filesystems that cannot sync a folder say EINVAL; there is nothing more to do on them. Any
// other failure means the new name may not survive a crash, and the caller hears of it.
Status sync_folder_of(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return system_error(errno);
    const int err = fsync_errno(fd);
    ::close(fd);
    if (err != 0 && err != EINVAL) return system_error(err);
    return {};
}

}  // namespace

Status write_fully(int fd, const uint8_t* data, size_t len) {
    while (len > 0) {
        // Linux moves at most about 2 GiB in one call.
        const ssize_t n = ::write(fd, data, std::min<size_t>(len, size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (n == 0) return system_error(EIO);
        data += n;
        len -= static_cast<size_t>(n);
    }
    return {};
}

namespace {

// What write_durably keeps of the file it replaces.
struct OldFile {
    bool exists = false;
    mode_t mode = 0;  // permission bits
    nlink_t links = 0;
};

OldFile old_file(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, static_cast<mode_t>(st.st_mode & 07777), st.st_nlink};
}

}  // namespace

Result<std::filesystem::path> replaced_file(const std::filesystem::path& path) {
    std::filesystem::path file = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(file, ec);
        if (ec) return system_error(ec.value());
        file = to.is_absolute() ? to : file.parent_path() / to;
    }
    return system_error(ELOOP);
}

Status write_durably(const std::filesystem::path& target, const std::function<Status(int fd)>& fill,
                     mode_t new_file_mode) {
    const Result<std::filesystem::path> resolved = replaced_file(target);
    if (!resolved) return write_failure(target, resolved.error());
    const std::filesystem::path& file = *resolved;
    const OldFile old = old_file(file);
    const mode_t mode = old.exists ? old.mode : new_file_mode;

    remove_stale_save_temporaries(file);
    const std::filesystem::path temporary = save_temp_path(file);
    const char* tmp = temporary.c_str();
    // Never through a link someone put in the temporary's place.
    const int fd = ::open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return write_failure(target, system_error(errno));
    // The umask narrowed the mode at creation; the old file's bits come back whole. Should the
    // filesystem refuse, the temporary keeps the narrower bits, never wider ones.
    if (old.exists) (void)::fchmod(fd, old.mode);
    Status written;
    try {
        written = fill(fd);
    } catch (const std::bad_alloc&) {
        written = Error{"out of memory", {}};
    }
    if (written) {
        if (const int err = fsync_errno(fd)) written = write_failure(target, system_error(err));
    }
    // After an interrupted close the descriptor is gone on Linux; never retry it.
    if (::close(fd) != 0 && errno != EINTR && written)
        written = write_failure(target, system_error(errno));
    if (written && ::rename(tmp, file.c_str()) != 0)
        written = write_failure(target, system_error(errno));
    if (!written) {
        ::unlink(tmp);
        return written;
    }
    if (old.links > 1) {
        os::log_target("ivelorn::files")
            .info("{} had {} other hard links; they keep the previous content", target.string(),
                  old.links - 1);
    }
    if (Status s = sync_folder_of(file); !s) return write_failure(target, s.error());
    return {};
}

Error write_failure(const std::filesystem::path& target, const Error& cause) {
    return cause.wrap("write " + target.string());
}

std::filesystem::path save_temp_path(const std::filesystem::path& target) {
    static std::atomic<uint64_t> counter{0};
    std::filesystem::path tmp = target;
    tmp.replace_extension("ivelorn-tmp");
    tmp += "-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1) + 1);
    return tmp;
}

namespace {

constexpr std::string_view TEMPORARY_MARK = ".ivelorn-tmp-";

// The process id in the "<process id>-<counter>" end of a temporary's name; 0 when it is none.
pid_t writer_of(std::string_view end) {
    const size_t dash = end.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == end.size() || dash > 9) return 0;
    const auto digits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(end.substr(0, dash)) || !digits(end.substr(dash + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(end.substr(0, dash))));
}

// Removes the temporaries in `folder` ("<target stem>.ivelorn-tmp-<process id>-<counter>") of
// the target stem `stem` ("" for any) whose writer has certainly ended.
size_t remove_stale(const std::filesystem::path& folder, std::string_view stem) {
    size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t mark = name.rfind(TEMPORARY_MARK);
        if (mark == std::string::npos) continue;
        if (!stem.empty() && std::string_view(name).substr(0, mark) != stem) continue;
        const pid_t pid = writer_of(std::string_view(name).substr(mark + TEMPORARY_MARK.size()));
        if (pid <= 0 || pid == ::getpid()) continue;
        // Only a process that certainly is gone: EPERM means it runs under another user.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        if (std::filesystem::remove(it->path(), ignored)) {
            ++removed;
            os::log_target("ivelorn::files")
                .info("removed {}, left by a program that ended while writing it",
                      it->path().string());
        }
    }
    return removed;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    return dir.empty() ? "." : dir;
}

}  // namespace

size_t remove_stale_save_temporaries(const std::filesystem::path& target) {
    std::filesystem::path stem = target.filename();
    stem.replace_extension();
    if (stem.empty()) return 0;  // no file name: nothing is its temporary
    return remove_stale(folder_of(target), stem.string());
}

size_t remove_stale_temporaries_in(const std::filesystem::path& folder) {
    return remove_stale(folder, "");
}

}  // namespace ivelorn
