#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/launch_args.h"

int main(int argc, char** argv) {
    using namespace ivelorn;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const Command cmd = parse_command_line(args);
    if (std::holds_alternative<ShowHelp>(cmd)) {
        std::printf("%.*s\n", static_cast<int>(USAGE_LINE.size()), USAGE_LINE.data());
        return 0;
    }
    std::fprintf(stderr, "Error: ivelorn has no window yet\n");
    return 1;
}
