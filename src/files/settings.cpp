#include "files/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "files/brush_list.h"
#include "files/file_extension.h"
#include "files/json.h"
#include "os/paths.h"

namespace ivelorn {

namespace {

constexpr std::array<std::string_view, 28> SETTINGS_KEYS = {"lang",
                                                            "theme",
                                                            "recent",
                                                            "brushes",
                                                            "brush",
                                                            "eraser",
                                                            "eraser_size",
                                                            "eraser_opacity",
                                                            "smudge_size",
                                                            "smudge_strength",
                                                            "color",
                                                            "recent_colors",
                                                            "finger_paints",
                                                            "fill_tolerance",
                                                            "fill_all_layers",
                                                            "fill_gap",
                                                            "last_size",
                                                            "symmetry",
                                                            "quickshape",
                                                            "pressure_curve",
                                                            "pick_layer_only",
                                                            "select_shape",
                                                            "wand_tolerance",
                                                            "retouch",
                                                            "retouch_size",
                                                            "retouch_strength",
                                                            "fill_mode",
                                                            "known_presets"};

constexpr std::array<std::string_view, 3> THEME_NAMES = {"Dark", "Light", "System"};
constexpr std::array<std::string_view, SYMMETRY_MODE_COUNT> SYMMETRY_NAMES = {
    "Off", "Vertical", "Horizontal", "Quadrant", "Radial"};
constexpr std::array<std::string_view, 6> RETOUCH_NAMES = {"Blur",      "Push",  "TwirlRight",
                                                           "TwirlLeft", "Pinch", "Expand"};
constexpr size_t RADIAL = 4;

constexpr uint64_t U8_MAX = 0xFF;
constexpr uint64_t U32_MAX = 0xFFFF'FFFFu;
constexpr uint64_t U64_MAX = ~uint64_t{0};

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

template <class T, class U>
Status assign(Result<U> r, T& field) {
    if (!r) return r.error();
    field = static_cast<T>(*r);
    return {};
}

Result<Rgb> read_rgb(JsonReader& r) {
    auto c = read_unsigned_array(r, 3, U8_MAX, "u8", "an array of length 3");
    if (!c) return c.error();
    return Rgb{static_cast<uint8_t>((*c)[0]), static_cast<uint8_t>((*c)[1]),
               static_cast<uint8_t>((*c)[2])};
}

// A JSON array whose elements `read_one` reads.
template <class T, class F>
Result<std::vector<T>> read_list(JsonReader& r, F&& read_one) {
    if (Status s = r.begin_array("a sequence"); !s) return s.error();
    std::vector<T> out;
    for (;;) {
        auto more = r.next_element();
        if (!more) return more.error();
        if (!*more) break;
        Result<T> v = read_one();
        if (!v) return v.error();
        out.push_back(std::move(*v));
    }
    if (Status s = r.end_array(); !s) return s.error();
    return out;
}

Result<uint8_t> read_lang(JsonReader& r) {
    auto is_null = r.read_null();
    if (!is_null) return is_null.error();
    if (*is_null) return LANG_SYSTEM;
    auto i = read_unit_variant(r, language_names());
    if (!i) return i.error();
    return static_cast<uint8_t>(*i);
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

Status read_field(JsonReader& r, Settings& s, size_t i) {
    switch (i) {
        case 0:
            return assign(read_lang(r), s.lang);
        case 1:
            return assign(read_unit_variant(r, THEME_NAMES), s.theme);
        case 2: {
            auto v = read_list<std::string>(r, [&] { return r.read_string(); });
            if (!v) return v.error();
            s.recent.assign(v->begin(), v->end());
            return {};
        }
        case 3:
            return assign(read_brush_list(r), s.brushes);
        case 4:
            return assign(r.read_unsigned(U64_MAX, "u64"), s.brush);
        case 5:
            return assign(r.read_unsigned(U64_MAX, "u64"), s.eraser);
        case 6:
            return assign(r.read_f32(), s.eraser_size);
        case 7:
            return assign(r.read_f32(), s.eraser_opacity);
        case 8:
            return assign(r.read_f32(), s.smudge_size);
        case 9:
            return assign(r.read_f32(), s.smudge_strength);
        case 10:
            return assign(read_rgb(r), s.color);
        case 11:
            return assign(read_list<Rgb>(r, [&] { return read_rgb(r); }), s.recent_colors);
        case 12:
            return assign(r.read_bool(), s.finger_paints);
        case 13:
            return assign(r.read_unsigned(U8_MAX, "u8"), s.fill_tolerance);
        case 14:
            return assign(r.read_bool(), s.fill_all_layers);
        case 15:
            return assign(r.read_unsigned(U32_MAX, "u32"), s.fill_gap);
        case 16: {
            auto v = read_unsigned_array(r, 2, U32_MAX, "u32", "an array of length 2");
            if (!v) return v.error();
            s.last_size = {static_cast<uint32_t>((*v)[0]), static_cast<uint32_t>((*v)[1])};
            return {};
        }
        case 17:
            return assign(read_symmetry(r), s.symmetry);
        case 18:
            return assign(r.read_bool(), s.quickshape);
        case 19:
            return assign(r.read_f32(), s.pressure_curve);
        case 20:
            return assign(r.read_bool(), s.pick_layer_only);
        case 21:
            return assign(r.read_unsigned(U8_MAX, "u8"), s.select_shape);
        case 22:
            return assign(r.read_unsigned(U8_MAX, "u8"), s.wand_tolerance);
        case 23:
            return assign(read_unit_variant(r, RETOUCH_NAMES), s.retouch);
        case 24:
            return assign(r.read_f32(), s.retouch_size);
        case 25:
            return assign(r.read_f32(), s.retouch_strength);
        case 26:
            return assign(r.read_unsigned(U8_MAX, "u8"), s.fill_mode);
        default:
            return assign(read_list<std::string>(r, [&] { return r.read_string(); }),
                          s.known_presets);
    }
}

void write_rgb(JsonWriter& w, Rgb c) {
    w.begin_array();
    w.value_u64(c.r);
    w.value_u64(c.g);
    w.value_u64(c.b);
    w.end_array();
}

// Writes all of `text` to `fd`, resuming after partial writes and interruptions.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

Result<Settings> read_settings(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) return Error{"stream did not contain valid UTF-8", {}};
    static constexpr RecordShape SHAPE{"struct Settings", SETTINGS_KEYS};
    // Unknown keys may hold values of any depth; skipping them never recurses.
    JsonReader r(bytes, 0);
    Settings s;
    if (Status st = read_record(r, SHAPE, [&](size_t i) { return read_field(r, s, i); }); !st) {
        return st.error();
    }
    if (Status f = r.finish(); !f) return f.error();
    return s;
}

std::string settings_json(const Settings& s) {
    JsonWriter w;
    w.begin_object();
    w.key("lang");
    if (s.lang < LANGUAGE_COUNT) {
        w.value_string(language_variant_name(static_cast<Language>(s.lang)));
    } else {
        w.value_null();
    }
    w.key("theme");
    w.value_string(THEME_NAMES[std::min<size_t>(static_cast<size_t>(s.theme), 2)]);
    w.key("recent");
    w.begin_array();
    for (const auto& p : s.recent) {
        // A path that is not UTF-8 has no JSON form; losing it from the list is better than
        // losing every other preference.
        if (is_valid_utf8(p.native())) w.value_string(p.native());
    }
    w.end_array();
    w.key("brushes");
    w.begin_array();
    for (const Brush& b : s.brushes) write_brush(w, b);
    w.end_array();
    w.key("brush");
    w.value_u64(s.brush);
    w.key("eraser");
    w.value_u64(s.eraser);
    w.key("eraser_size");
    w.value_f32(s.eraser_size);
    w.key("eraser_opacity");
    w.value_f32(s.eraser_opacity);
    w.key("smudge_size");
    w.value_f32(s.smudge_size);
    w.key("smudge_strength");
    w.value_f32(s.smudge_strength);
    w.key("color");
    write_rgb(w, s.color);
    w.key("recent_colors");
    w.begin_array();
    for (const Rgb c : s.recent_colors) write_rgb(w, c);
    w.end_array();
    w.key("finger_paints");
    w.value_bool(s.finger_paints);
    w.key("fill_tolerance");
    w.value_u64(s.fill_tolerance);
    w.key("fill_all_layers");
    w.value_bool(s.fill_all_layers);
    w.key("fill_gap");
    w.value_u64(s.fill_gap);
    w.key("last_size");
    w.begin_array();
    w.value_u64(s.last_size[0]);
    w.value_u64(s.last_size[1]);
    w.end_array();
    w.key("symmetry");
    const auto mode = static_cast<size_t>(s.symmetry.mode);
    if (mode == RADIAL) {
        w.begin_object();
        w.key("Radial");
        w.value_u64(s.symmetry.radial_count);
        w.end_object();
    } else {
        w.value_string(SYMMETRY_NAMES[mode < RADIAL ? mode : 0]);
    }
    w.key("quickshape");
    w.value_bool(s.quickshape);
    w.key("pressure_curve");
    w.value_f32(s.pressure_curve);
    w.key("pick_layer_only");
    w.value_bool(s.pick_layer_only);
    w.key("select_shape");
    w.value_u64(s.select_shape);
    w.key("wand_tolerance");
    w.value_u64(s.wand_tolerance);
    w.key("retouch");
    w.value_string(RETOUCH_NAMES[s.retouch < RETOUCH_NAMES.size() ? s.retouch : 0]);
    w.key("retouch_size");
    w.value_f32(s.retouch_size);
    w.key("retouch_strength");
    w.value_f32(s.retouch_strength);
    w.key("fill_mode");
    w.value_u64(s.fill_mode);
    w.key("known_presets");
    w.begin_array();
    for (const auto& name : s.known_presets) w.value_string(name);
    w.end_array();
    w.end_object();
    return w.take();
}

std::filesystem::path config_dir() {
    if (const char* dir = std::getenv("IVELORN_CONFIG_DIR")) return std::filesystem::path(dir);
    if (auto base = os::roaming_app_data_dir()) return *base / "Ivelorn";
    return os::private_temp_dir() / "Ivelorn";
}

Settings load_settings(const std::filesystem::path& dir) {
    std::ifstream in(dir / "settings.json", std::ios::binary);
    if (!in) return Settings{};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Settings{};
    auto s = read_settings(bytes);
    return s ? std::move(*s) : Settings{};
}

Status write_settings_file(const std::filesystem::path& dir, const Settings& s) {
    // Usually the directory exists already; a real fault shows when the file is created.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string text = settings_json(s);
    const std::filesystem::path tmp = dir / "settings.tmp";
    const std::filesystem::path target = dir / "settings.json";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Error{"cannot create settings.tmp: " + std::string(std::strerror(errno)), {}};
    }
    // The data must be on disk before the rename, or a crash could leave an empty settings.json.
    int err = 0;
    if (!write_all(fd, text) || ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return Error{"cannot write settings.tmp: " + std::string(std::strerror(err)), {}};
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        return Error{"cannot replace settings.json: " + std::string(std::strerror(errno)), {}};
    }
    return {};
}

void save_settings(const Settings& s) {
    (void)write_settings_file(config_dir(), s);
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

void add_recent_file(Settings& s, const std::filesystem::path& path) {
    std::erase(s.recent, path);
    s.recent.insert(s.recent.begin(), path);
    if (s.recent.size() > MAX_RECENT_FILES) s.recent.resize(MAX_RECENT_FILES);
}

void add_recent_colour(Settings& s, Rgb colour) {
    std::erase(s.recent_colors, colour);
    s.recent_colors.insert(s.recent_colors.begin(), colour);
    if (s.recent_colors.size() > MAX_RECENT_COLOURS) s.recent_colors.resize(MAX_RECENT_COLOURS);
}

}  // namespace ivelorn
