// Where per-user files live on this system.
#pragma once

#include <filesystem>
#include <optional>

namespace ivelorn::os {

// The per-user application-data folder: $XDG_CONFIG_HOME, else $HOME/.config; none when neither
// can be found (an unset or relative XDG value is ignored, as the XDG rules say).
std::optional<std::filesystem::path> roaming_app_data_dir();

// A per-user temporary folder, created with mode 0700 when missing ("ivelorn-<uid>" under the
// system temporary directory). Used only as a fallback; a shared folder would let other users
// plant or read our files.
std::filesystem::path private_temp_dir();

}  // namespace ivelorn::os
