/*
 * Runs argument lists through parse_command_line and compares each result with the Command it
 * should give: run arguments, a help request or an icon-making request.
 */
#include "app/launch_args.h"

#include <gtest/gtest.h>

namespace ivelorn {
namespace {

LaunchArgs run(std::optional<std::string> file, std::optional<std::string> qa) {
    return LaunchArgs{std::move(file), std::move(qa)};
}

// Arguments are read left to right, and the first help or icon word settles the result, whatever
// stands around it. A value is taken as it comes, so "--qa --help" stores "--help", while a last
// "--qa" with nothing after it also drops the earlier "x".
TEST(ParseCommandLine, Grammar) {
    struct Case {
        std::vector<std::string> args;
        Command want;
    } cases[] = {
        {{}, run(std::nullopt, std::nullopt)},
        {{"a.png", "b.png"}, run("b.png", std::nullopt)},
        {{"--qa", "x", "--qa", "y"}, run(std::nullopt, "y")},
        {{"--qa", "x", "--qa"}, run(std::nullopt, std::nullopt)},
        {{"--qa", "--help"}, run(std::nullopt, "--help")},
        {{"--foo"}, run("--foo", std::nullopt)},
        {{"picture.png", "--help"}, ShowHelp{}},
        {{"help"}, ShowHelp{}},
        {{"--help", "--make-icons", "out"}, ShowHelp{}},
        {{"--make-icons"}, MakeIcons{"icons"}},
        {{"--make-icons", "--help"}, MakeIcons{"--help"}},
        {{"x.png", "--make-icons", "out", "y"}, MakeIcons{"out"}},
        {{"a.png", "-psn_0_1234567"}, run("a.png", std::nullopt)},
        {{"-ps"}, run("-ps", std::nullopt)},
        {{"-h"}, run("-h", std::nullopt)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_command_line(c.args), c.want) << testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace ivelorn
