#include "files/settings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "files/brush_list.h"
#include "files/durable_write.h"
#include "files/file_extension.h"
#include "files/file_read.h"
#include "files/json.h"
#include "files/record.h"
#include "os/logging.h"
#include "os/paths.h"

namespace ivelorn {

namespace {

constexpr std::array<std::string_view, 3> THEME_NAMES = {"Dark", "Light", "System"};
constexpr std::array<std::string_view, SYMMETRY_MODE_COUNT> SYMMETRY_NAMES = {
    "Off", "Vertical", "Horizontal", "Quadrant", "Radial"};
constexpr std::array<std::string_view, RETOUCH_MODE_COUNT> RETOUCH_NAMES = {
    "Blur", "Push", "TwirlRight", "TwirlLeft", "Pinch", "Expand"};
constexpr size_t RADIAL = 4;

constexpr uint64_t U8_MAX = 0xFF;
constexpr uint64_t U32_MAX = 0xFFFF'FFFFu;

spdlog::logger& settings_log() {
    return os::log_target("ivelorn::settings");
}

// The settings files this run found but could not read: save_settings leaves them alone.
std::mutex protected_mutex;
std::vector<std::filesystem::path> protected_files;

void protect_settings_file(const std::filesystem::path& path) {
    std::lock_guard lock(protected_mutex);
    protected_files.push_back(path);
}

bool is_protected_settings_file(const std::filesystem::path& path) {
    std::lock_guard lock(protected_mutex);
    return std::find(protected_files.begin(), protected_files.end(), path) != protected_files.end();
}

const std::array<std::string_view, LANGUAGE_COUNT>& language_names() {
    static const auto names = [] {
        std::array<std::string_view, LANGUAGE_COUNT> n{};
        for (int i = 0; i < LANGUAGE_COUNT; ++i) {
            n[static_cast<size_t>(i)] = language_variant_name(static_cast<Language>(i));
        }
        return n;
    }();
    return names;
}

// ---- reading one value of each stored form ----

Result<Rgb> read_rgb(JsonReader& r) {
    auto c = read_unsigned_array(r, 3, U8_MAX, "u8", "an array of length 3");
    if (!c) return c.error();
    return Rgb{static_cast<uint8_t>((*c)[0]), static_cast<uint8_t>((*c)[1]),
               static_cast<uint8_t>((*c)[2])};
}

// A JSON array whose elements `read_one` reads. Elements past the first `keep` are checked and
// dropped: a list with a limit keeps it however long the file's list is, as every user of the
// list (the home screen makes a tile and a preview job per recent file) counts on it.
template <class T, class F>
Result<std::vector<T>> read_list(JsonReader& r, F&& read_one,
                                 size_t keep = std::numeric_limits<size_t>::max()) {
    if (Status s = r.begin_array("a sequence"); !s) return s.error();
    std::vector<T> out;
    for (;;) {
        auto more = r.next_element();
        if (!more) return more.error();
        if (!*more) break;
        Result<T> v = read_one();
        if (!v) return v.error();
        if (out.size() < keep) out.push_back(std::move(*v));
    }
    if (Status s = r.end_array(); !s) return s.error();
    return out;
}

Result<std::vector<std::string>> read_strings(JsonReader& r) {
    return read_list<std::string>(r, [&] { return r.read_string(); });
}

Result<std::filesystem::path> read_path(JsonReader& r) {
    auto text = r.read_string();
    if (!text) return text.error();
    return std::filesystem::path(std::move(*text));
}

// The recent files, newest first, at most MAX_RECENT_FILES.
Result<std::vector<std::filesystem::path>> read_recent_files(JsonReader& r) {
    return read_list<std::filesystem::path>(
        r, [&] { return read_path(r); }, MAX_RECENT_FILES);
}

Result<std::vector<std::filesystem::path>> read_export_folders(JsonReader& r) {
    return read_list<std::filesystem::path>(
        r, [&] { return read_path(r); }, MAX_EXPORT_FOLDERS);
}

// The recent colours, newest first, at most MAX_RECENT_COLOURS.
Result<std::vector<Rgb>> read_recent_colours(JsonReader& r) {
    return read_list<Rgb>(
        r, [&] { return read_rgb(r); }, MAX_RECENT_COLOURS);
}

Result<std::array<uint32_t, 2>> read_size(JsonReader& r) {
    auto v = read_unsigned_array(r, 2, U32_MAX, "u32", "an array of length 2");
    if (!v) return v.error();
    return std::array<uint32_t, 2>{static_cast<uint32_t>((*v)[0]), static_cast<uint32_t>((*v)[1])};
}

Result<uint8_t> read_lang(JsonReader& r) {
    auto is_null = r.read_null();
    if (!is_null) return is_null.error();
    if (*is_null) return LANG_SYSTEM;
    auto i = read_unit_variant(r, language_names());
    if (!i) return i.error();
    return static_cast<uint8_t>(*i);
}

Result<Theme> read_theme(JsonReader& r) {
    auto i = read_unit_variant(r, THEME_NAMES);
    if (!i) return i.error();
    return static_cast<Theme>(*i);
}

Result<RetouchMode> read_retouch(JsonReader& r) {
    auto i = read_unit_variant(r, RETOUCH_NAMES);
    if (!i) return i.error();
    return static_cast<RetouchMode>(*i);
}

Result<Symmetry> read_symmetry(JsonReader& r) {
    auto v = begin_variant(r, SYMMETRY_NAMES);
    if (!v) return v.error();
    Symmetry sym;
    sym.mode = static_cast<SymmetryMode>(v->index);
    if (v->index == RADIAL) {
        // The radial mode carries its count and only exists in the object form.
        if (!v->object_form)
            return r.error_here("invalid type: unit variant, expected newtype variant");
        auto n = r.read_unsigned(U8_MAX, "u8");
        if (!n) return n.error();
        sym.radial_count = static_cast<uint8_t>(*n);
    } else if (v->object_form) {
        auto is_null = r.read_null();
        if (!is_null) return is_null.error();
        if (!*is_null) return r.invalid_type("unit");
    }
    if (Status s = end_variant(r, *v); !s) return s.error();
    return sym;
}

// A mode stored as its number. Any byte is a valid value, but one past the modes this program
// knows means the default: the tools index their tables with it.
template <auto Member, int COUNT>
Result<MemberType<Member>> read_mode_number(JsonReader& r) {
    using Mode = MemberType<Member>;
    auto n = read_u8(r);
    if (!n) return n.error();
    if (*n < COUNT) return static_cast<Mode>(*n);
    static const Settings defaults;
    return defaults.*Member;
}

// ---- writing one value of each stored form ----

void write_rgb(JsonWriter& w, Rgb c) {
    w.begin_array();
    w.value_u64(c.r);
    w.value_u64(c.g);
    w.value_u64(c.b);
    w.end_array();
}

void write_strings(JsonWriter& w, const std::vector<std::string>& list) {
    w.begin_array();
    for (const auto& text : list) w.value_string(text);
    w.end_array();
}

void write_paths(JsonWriter& w, const std::vector<std::filesystem::path>& list) {
    w.begin_array();
    for (const auto& p : list) {
        // A path that is not UTF-8 has no JSON form; losing it from the list is better than
        // losing every other preference.
        if (is_valid_utf8(p.native())) w.value_string(p.native());
    }
    w.end_array();
}

void write_brushes(JsonWriter& w, const std::vector<Brush>& list) {
    w.begin_array();
    for (const Brush& b : list) write_brush(w, b);
    w.end_array();
}

void write_rgb_list(JsonWriter& w, const std::vector<Rgb>& list) {
    w.begin_array();
    for (const Rgb c : list) write_rgb(w, c);
    w.end_array();
}

void write_size(JsonWriter& w, const std::array<uint32_t, 2>& size) {
    w.begin_array();
    w.value_u64(size[0]);
    w.value_u64(size[1]);
    w.end_array();
}

void write_lang(JsonWriter& w, uint8_t lang) {
    if (lang < LANGUAGE_COUNT) {
        w.value_string(language_variant_name(static_cast<Language>(lang)));
    } else {
        w.value_null();
    }
}

void write_theme(JsonWriter& w, Theme theme) {
    w.value_string(THEME_NAMES[std::min<size_t>(static_cast<size_t>(theme), 2)]);
}

void write_retouch(JsonWriter& w, RetouchMode mode) {
    const auto i = static_cast<size_t>(mode);
    w.value_string(RETOUCH_NAMES[i < RETOUCH_NAMES.size() ? i : 0]);
}

template <class Mode>
void write_mode_number(JsonWriter& w, Mode mode) {
    w.value_u64(static_cast<uint8_t>(mode));
}

void write_symmetry(JsonWriter& w, const Symmetry& sym) {
    const auto mode = static_cast<size_t>(sym.mode);
    if (mode == RADIAL) {
        w.begin_object();
        w.key("Radial");
        w.value_u64(sym.radial_count);
        w.end_object();
    } else {
        w.value_string(SYMMETRY_NAMES[mode < RADIAL ? mode : 0]);
    }
}

// ---- the keys ----

using S = Settings;

// The file's keys in its order, which is the order of the Settings fields.
constexpr std::array SETTINGS_TABLE = {
    field<&S::lang, read_lang, write_lang>("lang"),
    field<&S::theme, read_theme, write_theme>("theme"),
    field<&S::recent, read_recent_files, write_paths>("recent"),
    field<&S::brushes, read_brush_list, write_brushes>("brushes"),
    field<&S::brush, read_u64, write_unsigned>("brush"),
    field<&S::eraser, read_u64, write_unsigned>("eraser"),
    field<&S::eraser_size, read_f32, write_f32>("eraser_size"),
    field<&S::eraser_opacity, read_f32, write_f32>("eraser_opacity"),
    field<&S::smudge_size, read_f32, write_f32>("smudge_size"),
    field<&S::smudge_strength, read_f32, write_f32>("smudge_strength"),
    field<&S::color, read_rgb, write_rgb>("color"),
    field<&S::recent_colors, read_recent_colours, write_rgb_list>("recent_colors"),
    field<&S::finger_paints, read_bool, write_bool>("finger_paints"),
    field<&S::fill_tolerance, read_u8, write_unsigned>("fill_tolerance"),
    field<&S::fill_all_layers, read_bool, write_bool>("fill_all_layers"),
    field<&S::fill_gap, read_u32, write_unsigned>("fill_gap"),
    field<&S::last_size, read_size, write_size>("last_size"),
    field<&S::symmetry, read_symmetry, write_symmetry>("symmetry"),
    field<&S::quickshape, read_bool, write_bool>("quickshape"),
    field<&S::pressure_curve, read_f32, write_f32>("pressure_curve"),
    field<&S::pick_layer_only, read_bool, write_bool>("pick_layer_only"),
    field<&S::select_shape, read_mode_number<&S::select_shape, SELECT_SHAPE_COUNT>,
          write_mode_number<SelectShape>>("select_shape"),
    field<&S::wand_tolerance, read_u8, write_unsigned>("wand_tolerance"),
    field<&S::retouch, read_retouch, write_retouch>("retouch"),
    field<&S::retouch_size, read_f32, write_f32>("retouch_size"),
    field<&S::retouch_strength, read_f32, write_f32>("retouch_strength"),
    field<&S::fill_mode, read_mode_number<&S::fill_mode, FILL_MODE_COUNT>,
          write_mode_number<FillMode>>("fill_mode"),
    field<&S::known_presets, read_strings, write_strings>("known_presets"),
    field<&S::export_folders, read_export_folders, write_paths>("export_folders"),
};

constexpr auto SETTINGS_KEYS = record_keys(SETTINGS_TABLE);

}  // namespace

Result<Settings> read_settings(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) return Error{"stream did not contain valid UTF-8", {}};
    static constexpr RecordShape SHAPE{"struct Settings", SETTINGS_KEYS};
    // Unknown keys may hold values of any depth; skipping them never recurses.
    JsonReader r(bytes, 0);
    Settings s;
    if (Status st = read_fields(r, SHAPE, SETTINGS_TABLE, s); !st) return st.error();
    if (Status f = r.finish(); !f) return f.error();
    return s;
}

std::string settings_json(const Settings& s) {
    JsonWriter w;
    write_fields(w, SETTINGS_TABLE, s);
    return w.take();
}

std::filesystem::path config_dir() {
    if (const char* dir = std::getenv("IVELORN_CONFIG_DIR")) return std::filesystem::path(dir);
    if (auto base = os::roaming_app_data_dir()) return *base / "Ivelorn";
    return os::private_temp_dir() / "Ivelorn";
}

Settings load_settings(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / "settings.json";
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return Settings{};
    auto bytes = read_file_bounded(path, SETTINGS_READ_LIMIT);
    if (!bytes) {
        const std::string& reason = bytes.error().message;
        // A folder, a device, a file we may not read or a symlink loop: it may still be the
        // user's, so it stays as it is and this run never writes over it.
        protect_settings_file(path);
        settings_log().warn(
            "settings.json could not be read ({}); using the defaults, and {} is "
            "left untouched",
            reason, path.string());
        return Settings{};
    }
    auto s = read_settings(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (s) return std::move(*s);
    // Defaults replace it at the next save: the user's brushes, colours and recent files are kept
    // beside it, where they can be mended by hand.
    const std::filesystem::path kept = dir / "settings.json.bad";
    std::filesystem::rename(path, kept, ec);
    if (ec) {
        protect_settings_file(path);
        settings_log().warn(
            "settings.json is damaged ({}) and could not be kept as {} ({}); "
            "using the defaults, and the file is left untouched",
            s.error().message, kept.string(), ec.message());
    } else {
        settings_log().warn(
            "settings.json is damaged ({}); using the defaults, and the old file "
            "is kept as {}",
            s.error().message, kept.string());
    }
    return Settings{};
}

Status write_settings_file(const std::filesystem::path& dir, const Settings& s) {
    // Usually the directory exists already; a real fault shows when the file is created.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string text = settings_json(s);
    // A temporary of this write alone: with one fixed name, another program saving at the same
    // time could truncate the file this one has just renamed into place.
    const std::filesystem::path target = dir / "settings.json";
    return write_durably(
        target,
        [&](int fd) {
            return write_fully(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        },
        0644);
}

Status save_settings(const Settings& s) {
    const std::filesystem::path dir = config_dir();
    if (is_protected_settings_file(dir / "settings.json")) return {};
    return write_settings_file(dir, s);
}

void merge_builtin_presets(Settings& s) {
    const std::vector<Brush> builtins = default_brushes();
    if (s.brushes.empty()) s.brushes = builtins;
    for (const Brush& preset : builtins) {
        auto& known = s.known_presets;
        if (std::find(known.begin(), known.end(), preset.name) != known.end()) continue;
        known.push_back(preset.name);
        const bool present = std::any_of(s.brushes.begin(), s.brushes.end(),
                                         [&](const Brush& b) { return b.name == preset.name; });
        if (!present) s.brushes.push_back(preset);
    }
    const uint64_t last = s.brushes.empty() ? 0 : s.brushes.size() - 1;
    s.brush = std::min(s.brush, last);
    s.eraser = std::min(s.eraser, last);
}

namespace {

// The path's parts as they name a file: repeated separators and "." parts add nothing
// ("/d/./r.png" is "/d/r.png"), while letter case stays significant.
std::vector<std::filesystem::path> path_parts(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : path) {
        if (!parts.empty() && (part.empty() || part == ".")) continue;
        parts.push_back(part);
    }
    return parts;
}

// Puts `path` as an absolute path in front of `list`, removing its other spellings and keeping
// `limit`; true when it was not in the list. The lists outlive this run, and the next one may
// start in another folder.
bool put_path_in_front(std::vector<std::filesystem::path>& list, const std::filesystem::path& path,
                       size_t limit) {
    const std::filesystem::path absolute = os::absolute_path(path);
    const std::vector<std::filesystem::path> parts = path_parts(absolute);
    const size_t removed =
        std::erase_if(list, [&](const std::filesystem::path& p) { return path_parts(p) == parts; });
    list.insert(list.begin(), absolute);
    if (list.size() > limit) list.resize(limit);
    return removed == 0;
}

}  // namespace

void add_recent_file(Settings& s, const std::filesystem::path& path) {
    put_path_in_front(s.recent, path, MAX_RECENT_FILES);
}

bool add_export_folder(Settings& s, const std::filesystem::path& folder) {
    return put_path_in_front(s.export_folders, folder, MAX_EXPORT_FOLDERS);
}

void add_recent_colour(Settings& s, Rgb colour) {
    std::erase(s.recent_colors, colour);
    s.recent_colors.insert(s.recent_colors.begin(), colour);
    if (s.recent_colors.size() > MAX_RECENT_COLOURS) s.recent_colors.resize(MAX_RECENT_COLOURS);
}

}  // namespace ivelorn
