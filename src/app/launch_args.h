// The command line: "usage: ivelorn [FILE] [--qa SCRIPT] | --make-icons DIR".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ivelorn {

inline constexpr std::string_view USAGE_LINE =
    "usage: ivelorn [FILE] [--qa SCRIPT] | --make-icons DIR";

// What a normal start opens and runs.
struct LaunchArgs {
    std::optional<std::string> file_arg;  // the last argument that is not an option
    std::optional<std::string> qa_arg;    // what followed the last "--qa"
    friend bool operator==(const LaunchArgs&, const LaunchArgs&) = default;
};

// "--help" or "help": print the usage line and end.
struct ShowHelp {
    friend bool operator==(ShowHelp, ShowHelp) = default;
};
// "--make-icons [DIR]": write the icon files and end.
struct MakeIcons {
    std::string dir;
    friend bool operator==(const MakeIcons&, const MakeIcons&) = default;
};

using Command = std::variant<LaunchArgs, ShowHelp, MakeIcons>;

// Reads the arguments after the program name, left to right; the first of "--make-icons",
// "--help" and "help" ends the reading and nothing read before it counts.
Command parse_command_line(const std::vector<std::string>& args);

}  // namespace ivelorn
