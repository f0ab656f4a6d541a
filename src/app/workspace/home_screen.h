// The home screen's pieces that need no window: the new-canvas presets, the recent drawings'
// previews and names, and the recovery card's two answers. home_screen (panels.h) lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/channel.h"
#include "engine/image.h"
#include "ui/owned_texture.h"

namespace ivelorn {

struct App;

struct CanvasPreset {
    std::string_view name;  // a translation key
    uint32_t width = 0;
    uint32_t height = 0;
};

inline constexpr std::array<CanvasPreset, 6> CANVAS_PRESETS{{
    {"Square", 2048, 2048},
    {"Screen (Full HD)", 1920, 1080},
    {"4K", 3840, 2160},
    {"A4 at 300 dpi", 2480, 3508},
    {"Phone wallpaper", 1290, 2796},
    {"Social post", 1080, 1350},
}};

// The range of the custom size fields.
inline constexpr uint32_t CUSTOM_SIDE_MIN = 16;
inline constexpr uint32_t CUSTOM_SIDE_MAX = 16384;

// A recent drawing's preview as the home screen keeps it: no texture (id 0) when the file has
// no readable preview. Made once per path and kept until its tile is clicked. The picture is read
// on a thread of its own, so a slow disk or a hostile file never holds a frame; until it arrives,
// `loading` holds the channel it comes by.
struct RecentThumbnail {
    using Picture = std::optional<RgbaImage>;  // premultiplied; none: no readable preview
    OwnedTexture texture;
    std::optional<Receiver<Picture>> loading;
};

// What the home screen keeps between frames; the App holds one (home_screen(app)).
struct HomeScreen {
    std::optional<OwnedTexture> logo_texture;  // made on the first frame of the home screen
    std::map<std::filesystem::path, RecentThumbnail> thumbnail_cache;
    std::array<uint32_t, 2> custom_canvas_size{2048, 2048};
};

HomeScreen& home_screen(App& app);
const HomeScreen& home_screen(const App& app);

// The most pixels a recent preview may have: the tile shows it at 150 points, and the program
// writes at most 512 x 512. A larger picture is refused before it is decoded.
inline constexpr uint64_t PREVIEW_PIXEL_BUDGET = uint64_t{1024} * 1024;

// A native drawing's stored preview picture (straight RGBA8), read and decoded within the
// budget. None for any other file and for any failure along the way (a native drawing's failure
// is logged with its cause).
std::optional<RgbaImage> read_recent_preview(const std::filesystem::path& path);

// A premultiplied preview made to fit within side x side pixels by the canvas's resampler, which
// averages every pixel it covers: left to the screen's sampling, a shrunk picture's thin lines
// break into dots. A picture that fits is kept as it is; the sides keep their ratio, rounded.
RgbaImage fit_recent_preview(RgbaImage picture, uint32_t side);

// Starts reading `path`'s preview on a thread of its own, fitted within side x side pixels (the
// tile's picture on the screen); `wake` is called on that thread once the picture (or nothing)
// waits in the thumbnail's channel.
RecentThumbnail start_recent_thumbnail(const std::filesystem::path& path, uint32_t side,
                                       std::function<void()> wake);

// Takes the picture once it has arrived and uploads it through `textures`. Never waits; true
// while the picture is still on its way.
bool poll_recent_thumbnail(RecentThumbnail& thumbnail,
                           const std::shared_ptr<TextureService>& textures);

// True while a recent preview shown on the home screen is still being read (QA scripts wait for
// them before they go on).
bool recent_previews_loading(const App& app);

// The name under a recent tile: the file name without its last extension (a name whose only dot
// is its first character keeps it), invalid UTF-8 replaced.
std::string recent_stem(const std::filesystem::path& path);

// The recent paths whose file can still be found, in the list's order.
std::vector<std::filesystem::path> existing_recent_files(
    const std::vector<std::filesystem::path>& recent);

// The aspect thumbnail of a preset: its sides scaled so that the longer one is 46 points.
std::array<float, 2> preset_thumbnail_size(uint32_t width, uint32_t height);

// "Open it": the recovery file becomes the drawing, counted as unsaved and without a path. A
// file that cannot be read does nothing. The file stays until a save or "Don't save".
void open_recovery(App& app);

}  // namespace ivelorn
