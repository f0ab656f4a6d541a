#include "app/start.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <variant>
#include <vector>

#include "app/icon_export.h"
#include "app/launch_args.h"
#include "app/shell_app.h"
#include "app/workers.h"
#include "files/durable_write.h"
#include "files/language.h"
#include "files/settings.h"
#include "os/logging.h"
#include "os/paths.h"
#include "os/relaunch.h"
#include "platform/gpu_backend.h"
#include "platform/window_shell.h"
#include "ui/app_icon.h"
#include "ui/fonts.h"
#include "ui/i18n.h"

namespace ivelorn {
namespace {

// The application icon in the sizes of the icon container, drawn on a thread of its own while the
// window system starts (the seven take a few milliseconds), for the window to pick up.
std::function<std::vector<platform::RgbaImage>()> window_icons_ahead() {
    std::shared_future<std::vector<platform::RgbaImage>> icons =
        std::async(std::launch::async, []() -> std::vector<platform::RgbaImage> {
            try {
                std::vector<platform::RgbaImage> out;
                for (uint32_t size : ICO_SIZES) {
                    const RgbaImage icon = render_app_icon(size);
                    out.push_back({int(icon.width), int(icon.height),
                                   std::vector<uint8_t>(icon.pixels.begin(), icon.pixels.end())});
                }
                return out;
            } catch (...) {
                return {};  // the desktop's default icon then; the program runs on without it
            }
        }).share();
    return [icons] { return icons.get(); };
}

int fail_with(const Error& error) {
    const std::string text = error_report(error);
    std::fputs(text.c_str(), stderr);
    return 1;
}

// The user's settings (the defaults when settings.json is missing or unusable; load_settings
// logs why), with built-in presets the user has not seen yet added.
Settings read_start_settings() {
    Settings settings;
    try {
        settings = load_settings(config_dir());
    } catch (...) {
        // Whatever the file holds, the program starts.
        os::log_target("ivelorn::settings")
            .warn("settings.json could not be read ({}); using the defaults",
                  current_exception_text());
        settings = Settings{};
    }
    merge_builtin_presets(settings);
    return settings;
}

// Runs this program again on the software renderer and ends with its exit status; returns the
// window loop's error when that cannot be done.
int gpu_fallback(const Error& error, char** argv, int argc) {
    os::log_target("ivelorn::gui")
        .warn("GPU backend failed ({}); relaunching with software", error.text());
    const Result<std::string> exe = os::current_executable();
    if (!exe) return fail_with(error);
    const std::vector<std::string> args(argv, argv + argc);
    const Result<int> status =
        os::run_and_wait(*exe, args, platform::GPU_BACKEND_VAR, platform::GPU_BACKEND_SOFTWARE);
    if (!status) return fail_with(error);
    // At once: this copy's half-started window system has nothing left to tidy up.
    spdlog::default_logger()->flush();
    std::fflush(nullptr);
    std::_Exit(*status);
}

}  // namespace

size_t tidy_stale_temporaries(const std::filesystem::path& config,
                              const std::vector<std::filesystem::path>& recent,
                              const std::vector<std::filesystem::path>& export_folders) {
    std::vector<std::filesystem::path> folders{config};
    const auto add = [&](const std::filesystem::path& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const std::filesystem::path& file : recent) add(file.parent_path());
    for (const std::filesystem::path& folder : export_folders) add(folder);
    size_t removed = 0;
    for (const std::filesystem::path& folder : folders)
        removed += remove_stale_temporaries_in(folder.empty() ? "." : folder);
    return removed;
}

std::string error_report(const Error& error) {
    std::string text = "Error: " + error.message + "\n";
    if (!error.causes.empty()) {
        text += "\nCaused by:\n";
        for (const std::string& cause : error.causes) text += "    " + cause + "\n";
    }
    return text;
}

int run_program(int argc, char** argv) {
    os::install_logger();

    const std::vector<std::string> args(argv + 1, argv + argc);
    Command command = parse_command_line(args);
    if (std::holds_alternative<ShowHelp>(command)) {
        std::printf("%.*s\n", int(USAGE_LINE.size()), USAGE_LINE.data());
        return 0;
    }
    if (const auto* icons = std::get_if<MakeIcons>(&command)) {
        const Status made = make_icons(icons->dir);
        return made ? 0 : fail_with(made.error());
    }
    // The drawing keeps its path beyond this start (its saves, the recent files), and the next
    // start may come from another folder.
    if (auto& file = std::get<LaunchArgs>(command).file_arg)
        file = os::absolute_path(*file).string();

    Settings settings = read_start_settings();
    set_current_language(system_language(settings.lang));
    // Baking the glyphs takes about as long as opening the window and its OpenGL context, so the
    // two run side by side. Without a display to open, the start ends with that error alone.
    FontsAhead fonts;
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        fonts = bake_fonts_ahead(system_language(settings.lang));
    }

    // Off the main thread: a recent file's folder may be on a slow or unreachable disk.
    std::thread([config = config_dir(), recent = settings.recent,
                 exports = settings.export_folders] {
        try {
            const size_t removed = tidy_stale_temporaries(config, recent, exports);
            os::log_target("ivelorn::files")
                .debug("start: {} temporaries of ended programs removed", removed);
        } catch (...) {
            // Tidying up only: the program goes on without it.
        }
    }).detach();

    // The back-end must be in the environment before the OpenGL library reads it.
    platform::apply_gpu_backend();
    platform::WindowOptions window;
    window.icons = window_icons_ahead();
    const auto failure = platform::run_window_shell(
        window,
        make_shell_app(std::move(settings), std::get<LaunchArgs>(command), std::move(fonts)));
    if (!failure) return 0;
    if (failure->gpu && !platform::gpu_backend_chosen()) {
        return gpu_fallback(failure->error, argv, argc);
    }
    return fail_with(failure->error);
}

}  // namespace ivelorn
