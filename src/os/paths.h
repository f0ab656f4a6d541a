// Where per-user files live on this system.
#pragma once

#include <filesystem>
#include <optional>

namespace ivelorn::os {

// The per-user application-data folder: $XDG_CONFIG_HOME, else $HOME/.config; none when neither
// can be found (an unset or relative XDG value is ignored, as the XDG rules say).
std::optional<std::filesystem::path> roaming_app_data_dir();

// `path` as an absolute path, for keeping where the current folder is another (the recent
// files): a relative path is read from the current folder. Its leading "." and ".." parts are
// resolved against that folder, which the system gives without symbolic links; further "." parts
// add nothing; every other part stays as given, as ".." after a symbolic link leads elsewhere than
// the names say. An absolute or empty path is returned as it is, and so is any path when the
// current folder is gone.
std::filesystem::path absolute_path(const std::filesystem::path& path);

// A per-user temporary folder, created with mode 0700 when missing ("ivelorn-<uid>" under the
// system temporary directory). Used only as a fallback; a shared folder would let other users
// plant or read our files.
std::filesystem::path private_temp_dir();

}  // namespace ivelorn::os
