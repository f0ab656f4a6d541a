// The user's preferences and settings.json in the configuration directory.
//
// The start-up reads the file once (load_settings, then merge_builtin_presets); the interface
// changes the record in memory only; save_settings writes it back at a few fixed moments:
//   1. the whole text is built in memory;
//   2. write_durably (durable_write.h) writes it to a temporary beside settings.json whose name is
//      this write's alone, and renames that onto settings.json, so the file is always the old or
//      the new text, also while another program on the same folder saves its settings.
// The keys of the file are one table in settings.cpp: key, member, how it is read and written.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/brush.h"
#include "engine/document.h"
#include "engine/fill.h"
#include "engine/result.h"
#include "engine/retouch.h"
#include "engine/selection.h"
#include "engine/symmetry.h"
#include "files/language.h"

namespace ivelorn {

inline constexpr size_t MAX_RECENT_FILES = 24;
inline constexpr size_t MAX_RECENT_COLOURS = 10;
inline constexpr size_t MAX_EXPORT_FOLDERS = 8;

// Fields in the order of the file's keys; the defaults are those of a first start.
struct Settings {
    uint8_t lang = LANG_SYSTEM;                 // a Language, or LANG_SYSTEM to follow the system
    Theme theme = Theme::Dark;                  // any value above Light is written as "System"
    std::vector<std::filesystem::path> recent;  // newest first, absolute paths
    std::vector<Brush> brushes = default_brushes();
    uint64_t brush = 1;   // index into brushes of the brush tool's preset ("Ink")
    uint64_t eraser = 4;  // index into brushes of the eraser's preset ("Soft airbrush")
    float eraser_size = 40.0f;
    float eraser_opacity = 1.0f;
    float smudge_size = 36.0f;
    float smudge_strength = 0.7f;
    Rgb color{24, 24, 28};
    std::vector<Rgb> recent_colors;  // newest first
    bool finger_paints = true;
    uint8_t fill_tolerance = 24;
    bool fill_all_layers = true;
    uint32_t fill_gap = 0;
    std::array<uint32_t, 2> last_size{2048, 2048};  // width, height of the last new canvas
    Symmetry symmetry;
    bool quickshape = true;
    float pressure_curve = 1.0f;
    bool pick_layer_only = false;
    SelectShape select_shape = SelectShape::Lasso;
    uint8_t wand_tolerance = 24;
    RetouchMode retouch = RetouchMode::Blur;  // the Blur & liquify mode
    float retouch_size = 60.0f;
    float retouch_strength = 0.6f;
    FillMode fill_mode = FillMode::Bucket;
    std::vector<std::string> known_presets;  // built-in preset names already merged
    // The folders the last saves and exports wrote into, newest first, absolute: the start looks
    // there for the temporaries of writes that a killed program left.
    std::vector<std::filesystem::path> export_folders;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Reads the bytes of settings.json. Keys may be missing (defaults) or unknown (skipped); any
// fault fails the whole read. The recent lists keep their first (newest) entries up to their
// limits, however many the file holds. A select_shape or fill_mode number past the known modes
// reads as the default. The error text is for logs and tests only.
Result<Settings> read_settings(std::string_view bytes);

// The text of settings.json. Recent paths that are not UTF-8 can't be stored and are left out.
std::string settings_json(const Settings& s);

// The configuration directory: $IVELORN_CONFIG_DIR unchanged when set, else the per-user
// application-data folder joined with "Ivelorn" (a private temporary folder when there is none).
// Creates nothing the usual way; only the temporary fallback is made, private, when it is missing.
std::filesystem::path config_dir();

// The settings of settings.json in `dir`; the defaults when the file is missing or unusable. A
// file that cannot be parsed is renamed to settings.json.bad (replacing an older one); one that
// cannot be read at all (a folder, no permission, a symlink loop) is left as it is and
// save_settings never writes over it in this run. Either is logged as a warning with the reason.
Settings load_settings(const std::filesystem::path& dir);

// Writes settings.json in `dir` (creating it and its parents) through a temporary of its own
// (save_temp_path). Fails without touching settings.json, and without leaving the temporary
// behind, when it can't be written completely or renamed.
Status write_settings_file(const std::filesystem::path& dir, const Settings& s);
// write_settings_file into config_dir(). Does nothing (and succeeds) when load_settings found
// that settings.json unreadable.
Status save_settings(const Settings& s);

// Built-in presets the user has not yet been offered are appended once; brush and eraser are kept
// within the list. An empty list is refilled with the presets first.
void merge_builtin_presets(Settings& s);

// Put in front of the recent lists, removing equal entries, keeping the lists' limits. A recent
// file is kept as an absolute path (os::absolute_path).
void add_recent_file(Settings& s, const std::filesystem::path& path);
void add_recent_colour(Settings& s, Rgb colour);
// Puts the absolute `folder` in front of export_folders in the same way; true when it was not in
// the list (the settings must reach the disk before a write there starts, to be found after a
// kill).
bool add_export_folder(Settings& s, const std::filesystem::path& folder);

}  // namespace ivelorn
