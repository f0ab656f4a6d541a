// The process's logger: one spdlog logger per target (a module path such as "ivelorn::gui"),
// all writing to standard error through one sink.
//
// IVELORN_LOG filters records, e.g. "info" or "warn,ivelorn::gui=debug": a bare level sets the
// default, "target=level" sets the level of every target starting with that path (the longest
// match wins) and a bare target turns all of its levels on. Unset, the level is info.
// IVELORN_LOG_STYLE is "always", "never" or "auto" (the default): whether records are coloured.
#pragma once

#include <spdlog/logger.h>

#include <string>
#include <string_view>
#include <vector>

namespace ivelorn::os {

inline constexpr const char* LOG_FILTER_VAR = "IVELORN_LOG";
inline constexpr const char* LOG_STYLE_VAR = "IVELORN_LOG_STYLE";

struct LogDirective {
    std::string target;  // "" for the default level
    spdlog::level::level_enum level = spdlog::level::info;
};

struct LogFilter {
    // Later directives for the same target replace earlier ones.
    std::vector<LogDirective> directives;
    // The level of a target with no directive of its own and no default directive.
    spdlog::level::level_enum fallback = spdlog::level::off;
};

// Parses a filter text; directives that cannot be read are skipped. An empty or blank text
// gives the level info for everything.
LogFilter parse_log_filter(std::string_view text);

// The level a target logs at under the filter.
spdlog::level::level_enum level_for_target(const LogFilter& filter, std::string_view target);

// Installs the filter and colour style from the environment. Call once, first thing in main;
// loggers taken before keep working at the filter's level once it is installed.
void install_logger();

// The logger of one target, made on first use. Thread-safe.
spdlog::logger& log_target(std::string_view target);

}  // namespace ivelorn::os
