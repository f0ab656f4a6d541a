/*
 * Turns the filter text from the environment into directives and keeps a registry of loggers that
 * share one sink. A logger gets its level when log_target makes it, and again when install_logger
 * replaces the filter and the sink, so a logger may be taken before or after the installation. The
 * registry's mutex guards the filter, the sink and the map, while the parsing and matching
 * functions touch no shared state.
 */
#include "os/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace ivelorn::os {
namespace {

// The casts to unsigned char matter: isspace is undefined for a negative char, which a byte of
// UTF-8 text can be.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Only the six words below count, in upper or lower case. A bare "warning" is therefore no level,
// and parse_log_filter takes it for a target at trace.
std::optional<spdlog::level::level_enum> parse_level(std::string_view s) {
    using namespace spdlog::level;
    static constexpr std::pair<std::string_view, level_enum> NAMES[] = {
        {"trace", trace}, {"debug", debug}, {"info", info},
        {"warn", warn},   {"error", err},   {"off", off},
    };
    for (const auto& [name, level] : NAMES) {
        if (equals_ignoring_case(s, name)) return level;
    }
    return std::nullopt;
}

struct Registry {
    std::mutex mutex;
    // Until install_logger runs, this default gives new loggers the level info.
    LogFilter filter = parse_log_filter("");
    spdlog::sink_ptr sink;
    // The transparent std::less<> lets log_target look up a string_view without building a string
    // first.
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

// Never destroyed: a helper thread may still log while the program ends, after the static
// objects of the main thread are gone.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

spdlog::sink_ptr make_sink(spdlog::color_mode mode) {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
    // Time, level and target ahead of the text, like most Unix tools' logs.
    sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "[%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %n] %v", spdlog::pattern_time_type::utc));
    return sink;
}

}  // namespace

LogFilter parse_log_filter(std::string_view text) {
    LogFilter filter;
    if (trim(text).empty()) {
        filter.directives.push_back({"", spdlog::level::info});
        return filter;
    }
    // Each round cuts off one directive: "warn,ivelorn::gui=debug" gives {"", warn} first, then
    // {"ivelorn::gui", debug}.
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view part = trim(text.substr(0, comma));
        // The last part needs its own case: npos + 1 wraps to 0, so substr would give the whole
        // text again and the loop would not end.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (part.empty()) continue;
        const size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            if (auto level = parse_level(part)) {
                filter.directives.push_back({"", *level});
            } else {
                filter.directives.push_back({std::string(part), spdlog::level::trace});
            }
            continue;
        }
        const std::string_view target = trim(part.substr(0, eq));
        if (auto level = parse_level(trim(part.substr(eq + 1)))) {
            filter.directives.push_back({std::string(target), *level});
        }
    }
    // A text such as "," leaves no directives at all, so level_for_target uses the fallback, off;
    // a blank text got info above.
    return filter;
}

spdlog::level::level_enum level_for_target(const LogFilter& filter, std::string_view target) {
    const LogDirective* best = nullptr;
    for (const LogDirective& d : filter.directives) {
        if (!target.starts_with(d.target)) continue;
        // Comparing with >= lets the later of two equally long targets win. The default directive
        // has length 0, so it matches every target but yields to a longer match.
        if (best == nullptr || d.target.size() >= best->target.size()) best = &d;
    }
    return best ? best->level : filter.fallback;
}

void install_logger() {
    const char* filter_text = std::getenv(LOG_FILTER_VAR);
    const char* style = std::getenv(LOG_STYLE_VAR);
    spdlog::color_mode mode = spdlog::color_mode::automatic;
    // Any other value, "auto" included, keeps the automatic mode.
    if (style && equals_ignoring_case(trim(style), "always")) mode = spdlog::color_mode::always;
    if (style && equals_ignoring_case(trim(style), "never")) mode = spdlog::color_mode::never;

    Registry& r = registry();
    {
        // This lock must be released before the call to log_target below, which takes the same
        // mutex and would otherwise deadlock.
        std::lock_guard lock(r.mutex);
        r.filter = parse_log_filter(filter_text ? filter_text : "");
        r.sink = make_sink(mode);
        for (auto& [name, logger] : r.loggers) {
            // Loggers made earlier still point at the provisional sink, so they are moved to the
            // new one as well as given their new level.
            logger->sinks() = {r.sink};
            logger->set_level(level_for_target(r.filter, name));
        }
    }
    // Code that logs through spdlog's free functions lands under the program's own name.
    spdlog::set_default_logger(
        std::shared_ptr<spdlog::logger>(&log_target("ivelorn"), [](spdlog::logger*) {}));
}

spdlog::logger& log_target(std::string_view target) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(target);
    if (it != r.loggers.end()) return *it->second;
    // A logger asked for before install_logger needs somewhere to write; install_logger replaces
    // this sink later.
    if (!r.sink) r.sink = make_sink(spdlog::color_mode::automatic);
    auto logger = std::make_shared<spdlog::logger>(std::string(target), r.sink);
    logger->set_level(level_for_target(r.filter, target));
    // Warnings and errors reach the terminal even if the process ends right after.
    logger->flush_on(spdlog::level::warn);
    // The reference stays valid after the lock is gone: map nodes do not move, and no entry is
    // ever erased.
    return *r.loggers.emplace(std::string(target), std::move(logger)).first->second;
}

}  // namespace ivelorn::os
