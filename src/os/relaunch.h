// Running this program again as a child process and waiting for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace ivelorn::os {

// The path of the running executable.
Result<std::string> current_executable();

// Starts `exe` with `args` (argv[0] first), the current environment plus `name`=`value`, and the
// standard streams inherited; waits for it and returns its exit status (128 + the signal number
// when a signal ended it, as shells report it).
Result<int> run_and_wait(const std::string& exe, const std::vector<std::string>& args,
                         std::string_view name, std::string_view value);

}  // namespace ivelorn::os
