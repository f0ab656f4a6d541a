#include "app/launch_args.h"

namespace ivelorn {

Command parse_command_line(const std::vector<std::string>& args) {
    LaunchArgs out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--qa") {
            // The next argument, whatever it is; none at the end clears an earlier script.
            if (i + 1 < args.size()) {
                out.qa_arg = args[++i];
            } else {
                out.qa_arg.reset();
            }
        } else if (a == "--make-icons") {
            return MakeIcons{i + 1 < args.size() ? args[i + 1] : std::string("icons")};
        } else if (a == "--help" || a == "help") {
            return ShowHelp{};
        } else if (a.starts_with("-psn")) {
            // Left by some launchers; never a file.
        } else {
            out.file_arg = a;
        }
    }
    return out;
}

}  // namespace ivelorn
