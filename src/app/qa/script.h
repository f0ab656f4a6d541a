// Loading a QA script: the "--qa" argument is either the script itself or "@" and a file path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ivelorn {

// Splits a script into commands: lines at each line feed (a carriage return before it belongs to
// the break), each line trimmed; lines starting with "#" skipped; other lines broken at ";",
// pieces trimmed and empty ones dropped.
std::vector<std::string> split_qa_script(std::string_view text);

// The command list of a "--qa" argument. An "@file" that cannot be read, or is not UTF-8, writes
// "qa: cannot read {}: {}" to standard error and gives the script "quit".
std::vector<std::string> load_qa_script(const std::string& qa_arg);

}  // namespace ivelorn
