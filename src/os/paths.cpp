/*
 * Works out per-user folders and absolute paths from the environment, the user id and the current
 * folder. Only private_temp_dir creates anything; the other functions just return a path.
 */
#include "os/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace ivelorn::os {

std::optional<std::filesystem::path> roaming_app_data_dir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        return std::filesystem::path(home) / ".config";
    }
    return std::nullopt;
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
    if (path.empty() || path.is_absolute()) return path;
    std::error_code ec;
    std::filesystem::path out = std::filesystem::current_path(ec);
    if (ec) return path;
    // From /home/a/b, "../x/./../y" becomes /home/a/x/../y: the leading ".." removes b, while the
    // one after x is kept.
    auto part = path.begin();
    for (; part != path.end() && (*part == "." || *part == ".."); ++part)
        if (*part == "..") out = out.parent_path();
    // A trailing slash shows up as an empty last part, and appending that keeps the slash.
    for (; part != path.end(); ++part)
        if (*part != ".") out /= *part;
    return out;
}

std::filesystem::path private_temp_dir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // The user id in the name gives each user a separate folder under the shared temporary
    // directory.
    const std::filesystem::path dir = base / ("ivelorn-" + std::to_string(getuid()));
    // mkdir fails harmlessly when the folder exists; then make sure it is ours and private.
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
        if ((st.st_mode & 077) != 0) ::chmod(dir.c_str(), 0700);
    }
    return dir;
}

}  // namespace ivelorn::os
