/*
 * Checks how settings turn into JSON text and back, and how that text is kept on disk. The text
 * tests pass strings through read_settings and settings_json and compare whole records, written
 * fragments or exact error messages. The disk tests work in a TempDir, which they pass directly or
 * name through IVELORN_CONFIG_DIR, because save_settings finds its folder through the environment.
 * One test starts this same program twice more as writers and talks to them through marker files.
 * The last tests cover where the configuration folder lies, the merging of built-in brushes and
 * the lists of recent entries. Environment variables and the file size limit belong to the whole
 * process, so a test that changes them must put them back.
 */
#include "files/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "files/file_extension.h"
#include "files/native_test_util.h"

namespace ivelorn {
namespace {

namespace fs = std::filesystem;

// The file a first start writes, byte for byte.
const std::string DEFAULT_SETTINGS_JSON = R"({
  "lang": null,
  "theme": "Dark",
  "recent": [],
  "brushes": [
    {
      "name": "Pencil",
      "size": 5.0,
      "opacity": 1.0,
      "flow": 1.0,
      "hardness": 0.9,
      "spacing": 0.08,
      "size_pressure": 0.45,
      "flow_pressure": 0.75,
      "streamline": 0.1,
      "grain": 0.65,
      "buildup": false,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Ink",
      "size": 9.0,
      "opacity": 1.0,
      "flow": 1.0,
      "hardness": 0.95,
      "spacing": 0.05,
      "size_pressure": 0.9,
      "flow_pressure": 0.0,
      "streamline": 0.55,
      "grain": 0.0,
      "buildup": false,
      "taper": 2.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Fine liner",
      "size": 3.0,
      "opacity": 1.0,
      "flow": 1.0,
      "hardness": 1.0,
      "spacing": 0.05,
      "size_pressure": 0.0,
      "flow_pressure": 0.0,
      "streamline": 0.45,
      "grain": 0.0,
      "buildup": false,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Marker",
      "size": 26.0,
      "opacity": 0.9,
      "flow": 0.55,
      "hardness": 0.75,
      "spacing": 0.06,
      "size_pressure": 0.2,
      "flow_pressure": 0.3,
      "streamline": 0.2,
      "grain": 0.0,
      "buildup": false,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Soft airbrush",
      "size": 140.0,
      "opacity": 1.0,
      "flow": 0.06,
      "hardness": 0.0,
      "spacing": 0.05,
      "size_pressure": 0.0,
      "flow_pressure": 1.0,
      "streamline": 0.1,
      "grain": 0.0,
      "buildup": true,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Hard airbrush",
      "size": 60.0,
      "opacity": 1.0,
      "flow": 0.25,
      "hardness": 0.85,
      "spacing": 0.05,
      "size_pressure": 0.0,
      "flow_pressure": 1.0,
      "streamline": 0.1,
      "grain": 0.0,
      "buildup": true,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Charcoal",
      "size": 30.0,
      "opacity": 1.0,
      "flow": 0.7,
      "hardness": 0.6,
      "spacing": 0.06,
      "size_pressure": 0.35,
      "flow_pressure": 0.8,
      "streamline": 0.1,
      "grain": 0.85,
      "buildup": true,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Flat paint",
      "size": 40.0,
      "opacity": 1.0,
      "flow": 1.0,
      "hardness": 1.0,
      "spacing": 0.04,
      "size_pressure": 0.25,
      "flow_pressure": 0.0,
      "streamline": 0.35,
      "grain": 0.0,
      "buildup": false,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Calligraphy",
      "size": 22.0,
      "opacity": 1.0,
      "flow": 1.0,
      "hardness": 0.95,
      "spacing": 0.03,
      "size_pressure": 0.5,
      "flow_pressure": 0.0,
      "streamline": 0.5,
      "grain": 0.0,
      "buildup": false,
      "taper": 0.0,
      "roundness": 0.25,
      "angle": 40.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Technical pen",
      "size": 4.0,
      "opacity": 1.0,
      "flow": 1.0,
      "hardness": 1.0,
      "spacing": 0.04,
      "size_pressure": 0.0,
      "flow_pressure": 0.0,
      "streamline": 0.8,
      "grain": 0.0,
      "buildup": false,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Watercolour",
      "size": 60.0,
      "opacity": 0.8,
      "flow": 0.12,
      "hardness": 0.2,
      "spacing": 0.05,
      "size_pressure": 0.3,
      "flow_pressure": 0.7,
      "streamline": 0.3,
      "grain": 0.35,
      "buildup": true,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Pastel",
      "size": 34.0,
      "opacity": 1.0,
      "flow": 0.8,
      "hardness": 0.55,
      "spacing": 0.06,
      "size_pressure": 0.3,
      "flow_pressure": 0.6,
      "streamline": 0.15,
      "grain": 0.95,
      "buildup": false,
      "taper": 0.0,
      "roundness": 0.7,
      "angle": 20.0,
      "scatter": 0.0,
      "jitter": 0.0
    },
    {
      "name": "Spray",
      "size": 6.0,
      "opacity": 1.0,
      "flow": 0.5,
      "hardness": 0.6,
      "spacing": 0.3,
      "size_pressure": 0.2,
      "flow_pressure": 0.6,
      "streamline": 0.1,
      "grain": 0.0,
      "buildup": true,
      "taper": 0.0,
      "roundness": 1.0,
      "angle": 0.0,
      "scatter": 5.0,
      "jitter": 0.6
    },
    {
      "name": "Leaves",
      "size": 18.0,
      "opacity": 1.0,
      "flow": 0.9,
      "hardness": 0.9,
      "spacing": 0.9,
      "size_pressure": 0.3,
      "flow_pressure": 0.0,
      "streamline": 0.1,
      "grain": 0.0,
      "buildup": false,
      "taper": 0.0,
      "roundness": 0.45,
      "angle": 60.0,
      "scatter": 1.4,
      "jitter": 0.7
    }
  ],
  "brush": 1,
  "eraser": 4,
  "eraser_size": 40.0,
  "eraser_opacity": 1.0,
  "smudge_size": 36.0,
  "smudge_strength": 0.7,
  "color": [
    24,
    24,
    28
  ],
  "recent_colors": [],
  "finger_paints": true,
  "fill_tolerance": 24,
  "fill_all_layers": true,
  "fill_gap": 0,
  "last_size": [
    2048,
    2048
  ],
  "symmetry": "Off",
  "quickshape": true,
  "pressure_curve": 1.0,
  "pick_layer_only": false,
  "select_shape": 2,
  "wand_tolerance": 24,
  "retouch": "Blur",
  "retouch_size": 60.0,
  "retouch_strength": 0.6,
  "fill_mode": 0,
  "known_presets": [],
  "export_folders": []
})";

// Binary mode keeps the bytes exact, which the byte-for-byte comparisons need. A file that can't
// be opened gives an empty string and no error, so a missing file shows up as a failed comparison
// in the caller.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    // Hidden files are listed too, since directory_iterator skips only the "." and ".." entries; a
    // leftover temporary would therefore show. Its order is unspecified, hence the sort before
    // callers compare with a fixed list.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets (or unsets, for nullopt) an environment variable for the life of the object.
class ScopedEnv {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object; the callers here
    // pass string literals. The old value is copied into a string before setenv runs, because
    // changing the variable may invalidate what getenv returned.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Objects in one scope are destroyed in reverse order, so nested overrides of a variable
    // unwind to the value found before the first of them.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Empty when the variable was not set at all, which the destructor restores by unsetting it. A
    // variable set to an empty string is a different state and comes back as an empty string.
    std::optional<std::string> old_;
};

// Owns a fresh folder under /tmp and deletes it with its contents at the end of the scope, also
// when an ASSERT returns early from a test.
class TempDir {
  public:
    // mkdtemp replaces the X characters in the array itself and returns a pointer into it, so the
    // template must be a writable array and the result must be copied into path_ before the array
    // goes away.
    TempDir() {
        char tmpl[] = "/tmp/ivelorn-settings-test-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    // The owner's permissions are added back first, since a test may have made the folder
    // read-only and its entries could not be removed then. The error_code overloads keep a failure
    // from throwing out of a destructor.
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

TEST(Settings, DefaultFileGolden) {
    // The comparison covers key order, two-space indentation, the ".0" on whole floats and the
    // absence of a newline after the last brace. A new key or a changed default therefore needs
    // the same change in DEFAULT_SETTINGS_JSON.
    const std::string text = settings_json(Settings{});
    EXPECT_EQ(text, DEFAULT_SETTINGS_JSON);
    auto back = read_settings(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, Settings{});
}

TEST(Settings, EmptyObjectAndEmptyArrayGiveDefaults) {
    // Keys that are absent take their defaults, so an object with none of them is a valid file,
    // whatever whitespace surrounds it. The empty array is the positional form of the record with
    // no positions filled.
    for (const char* text : {"{}", " \r\n\t{ }\n", "[]"}) {
        auto s = read_settings(text);
        ASSERT_TRUE(s.ok()) << text;
        EXPECT_EQ(*s, Settings{}) << text;
    }
}

TEST(Settings, EveryKeyReadsAndWritesBack) {
    // The fields get values at the edges of their types or unlike the defaults, so that a key
    // which is not written, or not read, leaves a difference that the final comparison can see.
    Settings s;
    s.lang = static_cast<uint8_t>(Language::ZhHans);
    s.theme = Theme::Light;
    // Spaces, backslashes, quotes and UTF-8 letters beyond ASCII must all survive the trip through
    // a JSON string.
    s.recent = {"/home/a/b c.ivelorn", "C:\\pictures\\\"q\".png", "/\xC3\xA9t\xC3\xA9.psd"};
    s.brushes = {Brush{}};
    s.brushes[0].name = "Mine";
    s.brushes[0].taper = -1.5f;
    s.brush = 0;
    // The largest 64-bit value, far beyond the single brush in the list. Reading hands the index
    // back as it stands; bringing indices into range is the work of merge_builtin_presets.
    s.eraser = 18446744073709551615u;
    s.eraser_size = 1e-7f;
    s.eraser_opacity = 0.0f;
    s.smudge_size = 3.4028235e38f;
    s.smudge_strength = 0.1f;
    s.color = {1, 2, 3};
    s.recent_colors = {{4, 5, 6}, {255, 0, 128}};
    s.finger_paints = false;
    s.fill_tolerance = 255;
    s.fill_all_layers = false;
    s.fill_gap = 4294967295u;
    s.last_size = {0, 16384};
    s.symmetry = {SymmetryMode::Radial, 255};
    s.quickshape = false;
    s.pressure_curve = 4.0f;
    s.pick_layer_only = true;
    s.select_shape = SelectShape::MagicWand;
    s.wand_tolerance = 0;
    s.retouch = RetouchMode::Expand;
    s.retouch_size = 1.0f;
    s.retouch_strength = 0.25f;
    s.fill_mode = FillMode::LassoFill;
    s.known_presets = {"Pencil", "Ink"};
    s.export_folders = {"/home/a/exports", "/tmp"};
    const std::string text = settings_json(s);
    // In the file each backslash and each quote of the path gets a backslash in front:
    // C:\pictures\"q".png is stored as C:\\pictures\\\"q\".png. The C++ literal escapes that once
    // more.
    EXPECT_NE(text.find("\"C:\\\\pictures\\\\\\\"q\\\".png\""), std::string::npos);
    EXPECT_NE(text.find("\"symmetry\": {\n    \"Radial\": 255\n  },"), std::string::npos);
    EXPECT_NE(text.find("\"lang\": \"ZhHans\""), std::string::npos);
    EXPECT_NE(text.find("\"retouch\": \"Expand\""), std::string::npos);
    auto back = read_settings(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, s);
    // Writing the record that was read must give the same bytes again, so repeated loading and
    // saving does not slowly alter a file.
    EXPECT_EQ(settings_json(*back), text);
}

TEST(Settings, StoredForms) {
    struct Case {
        const char* text;
        const char* written;  // a line the written file must hold
    };
    // A whole number is accepted for a float and written back with ".0", and 1e39, beyond the
    // float range, becomes the largest float. A variant without a value may also come as an object
    // holding null, but is written as a plain string. Unknown keys are skipped even when repeated.
    // In the array form values go by position, so "De" is the language, "Light" the theme, and the
    // rest are defaults.
    const Case cases[] = {
        {R"({"eraser_size": 40})", "\"eraser_size\": 40.0,"},
        {R"({"smudge_size": 24})", "\"smudge_size\": 24.0,"},
        {R"({"pressure_curve": 1e39})", "\"pressure_curve\": 3.4028235e38,"},
        {R"({"symmetry": {"Radial": 6}})", "\"symmetry\": {\n    \"Radial\": 6\n  },"},
        {R"({"symmetry": {"Quadrant": null}})", "\"symmetry\": \"Quadrant\","},
        {R"({"theme": {"Light": null}})", "\"theme\": \"Light\","},
        {R"({"theme": "System"})", "\"theme\": \"System\","},
        {R"({"lang": null})", "\"lang\": null,"},
        {R"({"lang": "Pt"})", "\"lang\": \"Pt\","},
        {R"({"unknown": {"a": [1, {"b": [[[]]]}]}, "unknown": 3, "fill_gap": 9})",
         "\"fill_gap\": 9,"},
        {R"(["De", "Light"])", "\"theme\": \"Light\","},
    };
    // The text is searched for a fragment, not compared whole, because the keys that a case
    // doesn't mention are written too, with their defaults.
    for (const Case& c : cases) {
        auto s = read_settings(c.text);
        ASSERT_TRUE(s.ok()) << c.text << ": " << s.error().message;
        EXPECT_NE(settings_json(*s).find(c.written), std::string::npos) << c.text;
    }
    EXPECT_EQ(read_settings(R"({"symmetry": {"Radial": 6}})")->symmetry,
              (Symmetry{SymmetryMode::Radial, 6}));
    EXPECT_EQ(read_settings(R"({"eraser_size": 40})")->eraser_size, 40.0f);
    EXPECT_EQ(read_settings("{}")->lang, LANG_SYSTEM);
}

// Numbers past the known modes read as the default: the tools index their tables with them.
TEST(Settings, ModeNumbersPastTheKnownModesReadAsTheDefault) {
    struct Case {
        const char* text;
        SelectShape shape;
        FillMode fill;
    };
    // Both modes know the numbers 0 to 3. The value 4 is the first beyond them and 255 the last
    // that fits the byte; both give Lasso and Bucket. A bad number in one field leaves the other
    // alone, as the last case shows with Ellipse beside 200.
    const Case cases[] = {
        {R"({"select_shape": 0, "fill_mode": 3})", SelectShape::Rectangle, FillMode::LassoFill},
        {R"({"select_shape": 3, "fill_mode": 2})", SelectShape::MagicWand,
         FillMode::RadialGradient},
        {R"({"select_shape": 4, "fill_mode": 4})", SelectShape::Lasso, FillMode::Bucket},
        {R"({"select_shape": 255, "fill_mode": 255})", SelectShape::Lasso, FillMode::Bucket},
        {R"({"select_shape": 1, "fill_mode": 200})", SelectShape::Ellipse, FillMode::Bucket},
    };
    for (const Case& c : cases) {
        auto s = read_settings(c.text);
        ASSERT_TRUE(s.ok()) << c.text << ": " << s.error().message;
        EXPECT_EQ(s->select_shape, c.shape) << c.text;
        EXPECT_EQ(s->fill_mode, c.fill) << c.text;
    }
    // Still a u8: anything past a byte refuses the whole file, as for every other key.
    EXPECT_FALSE(read_settings(R"({"select_shape": 256})").ok());
    EXPECT_FALSE(read_settings(R"({"fill_mode": -1})").ok());
    // The array form reads them the same way.
    auto arr = read_settings(
        "[null,\"Dark\",[],[],0,0,1,1,1,1,[0,0,0],[],true,0,true,0,[1,1],\"Off\",true,1,true,9,0,"
        "\"Blur\",1,1,7,[]]");
    ASSERT_TRUE(arr.ok()) << arr.error().message;
    EXPECT_EQ(arr->select_shape, SelectShape::Lasso);
    EXPECT_EQ(arr->fill_mode, FillMode::Bucket);
}

TEST(Settings, ValuesWithoutAStoredNameAreWrittenSafely) {
    // The record holds enum numbers without a name and floats that JSON has no notation for.
    // Writing must still produce a text that read_settings accepts, since one bad value makes it
    // refuse the file and lose the other settings with it.
    Settings s;
    s.lang = LANG_SYSTEM;
    s.theme = static_cast<Theme>(7);
    s.retouch = static_cast<RetouchMode>(9);
    s.eraser_opacity = std::numeric_limits<float>::quiet_NaN();
    s.retouch_size = std::numeric_limits<float>::infinity();
    const std::string text = settings_json(s);
    EXPECT_NE(text.find("\"lang\": null,"), std::string::npos);
    // An unnamed theme is written as System, although the default theme is Dark, while an unnamed
    // retouch mode is written as Blur.
    EXPECT_NE(text.find("\"theme\": \"System\","), std::string::npos);
    EXPECT_NE(text.find("\"retouch\": \"Blur\","), std::string::npos);
    // eraser_opacity is the key written just before smudge_size, so this search would find a NaN
    // that had been written as null.
    EXPECT_EQ(text.find("null,\n  \"smudge_size\""), std::string::npos);
    auto back = read_settings(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    // NaN comes back as zero, and infinity as the largest finite float.
    EXPECT_EQ(back->eraser_opacity, 0.0f);
    EXPECT_EQ(back->retouch_size, std::numeric_limits<float>::max());
}

// Any fault refuses the whole file; the messages name the fault and where reading stopped.
TEST(Settings, RefusedFiles) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Columns count from 1 and point at the last character consumed. In {"brush":1,"brush":2} the
    // second key fills columns 12 to 18, so the duplicate is reported at its closing quote, before
    // its value is read. A number is reported at its last digit: -1 after "brush": ends at column
    // 11. An array that is too short is reported at its last element, one that is too long at the
    // first element beyond its length. The invalid UTF-8 message carries no position.
    const Case cases[] = {
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"\xFF", "stream did not contain valid UTF-8"},
        {R"({"brush":1,"brush":2})", "duplicate field `brush` at line 1 column 18"},
        {R"({"theme":"dark"})",
         "unknown variant `dark`, expected one of `Dark`, `Light`, `System` at line 1 column 15"},
        {R"({"theme":null})", "expected value at line 1 column 10"},
        {R"({"lang":"en"})",
         "unknown variant `en`, expected one of `En`, `Ko`, `Ja`, `ZhHans`, `ZhHant`, `De`, "
         "`Es`, `Fr`, `It`, `Pt` at line 1 column 12"},
        {R"({"retouch":"blur"})",
         "unknown variant `blur`, expected one of `Blur`, `Push`, `TwirlRight`, `TwirlLeft`, "
         "`Pinch`, `Expand` at line 1 column 17"},
        {R"({"fill_tolerance":24.0})",
         "invalid type: floating point `24.0`, expected u8 at line 1 column 22"},
        {R"({"fill_tolerance":256})",
         "invalid value: integer `256`, expected u8 at line 1 column 21"},
        {R"({"brush":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
        {R"({"fill_gap":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
        {R"({"color":[1,2]})",
         "invalid length 2, expected an array of length 3 at line 1 column 13"},
        {R"({"color":[1,2,3,4]})", "trailing characters at line 1 column 17"},
        {R"({"last_size":[1]})",
         "invalid length 1, expected an array of length 2 at line 1 column 15"},
        {R"({"recent_colors":[[1,2,3],[4]]})",
         "invalid length 1, expected an array of length 3 at line 1 column 28"},
        {R"({"symmetry":"Radial"})",
         "invalid type: unit variant, expected newtype variant at line 1 column 20"},
        {R"({"symmetry":{"Radial":256}})",
         "invalid value: integer `256`, expected u8 at line 1 column 25"},
        {R"({"symmetry":{"Off":1}})",
         "invalid type: integer `1`, expected unit at line 1 column 20"},
        {R"({"recent":[1]})", "invalid type: integer `1`, expected a string at line 1 column 12"},
        {R"({"eraser_size":"40"})",
         "invalid type: string \"40\", expected f32 at line 1 column 19"},
        {R"({"finger_paints":1})",
         "invalid type: integer `1`, expected a boolean at line 1 column 18"},
        {R"({"known_presets":"Pencil"})",
         "invalid type: string \"Pencil\", expected a sequence at line 1 column 25"},
        {R"({"brushes":[{"size":1,"size":2}]})", "duplicate field `size` at line 1 column 28"},
        {"{}\n x", "trailing characters at line 2 column 2"},
        {"5", "invalid type: integer `5`, expected struct Settings at line 1 column 1"},
        {"[null,\"Dark\",[],[],0,0,1,1,1,1,[0,0,0],[],true,0,true,0,[1,1],\"Off\",true,1,true,0,0,"
         "\"Blur\",1,1,0,[],[],5]",
         "trailing characters at line 1 column 104"},
    };
    for (const Case& c : cases) {
        // The messages are compared whole, so a change of wording, of the order of the listed
        // variants or of the stopping position fails here.
        auto s = read_settings(c.text);
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_EQ(s.error().message, c.message) << c.text;
    }
}

// The limits of the recent lists hold for what is read too: a file with tens of thousands of
// recent files (each one a tile and a preview job on the home screen) keeps the newest ones.
TEST(Settings, RecentListsKeepTheirLimitsWhenRead) {
    // The text is built by hand because it has to hold more entries than the lists may keep. The
    // first entry goes without a comma, and the numbers in the names tell which end was cut off.
    std::string text = R"({"recent": [)";
    for (int i = 0; i < 20000; ++i) text += (i ? ",\"/p/" : "\"/p/") + std::to_string(i) + "\"";
    text += R"(], "export_folders": [)";
    for (int i = 0; i < 50; ++i) text += (i ? ",\"/f/" : "\"/f/") + std::to_string(i) + "\"";
    text += R"(], "recent_colors": [)";
    for (int i = 0; i < 50; ++i) text += (i ? ",[" : "[") + std::to_string(i) + ",0,0]";
    text += "]}";
    auto s = read_settings(text);
    ASSERT_TRUE(s.ok()) << s.error().message;
    ASSERT_EQ(s->recent.size(), MAX_RECENT_FILES);
    // The lists are stored newest first, so cutting to the limit must keep the front: /p/0 stays
    // first and the last one kept is numbered one below the limit.
    EXPECT_EQ(s->recent.front(), "/p/0");
    EXPECT_EQ(s->recent.back(), "/p/" + std::to_string(MAX_RECENT_FILES - 1));
    ASSERT_EQ(s->export_folders.size(), MAX_EXPORT_FOLDERS);
    EXPECT_EQ(s->export_folders.front(), "/f/0");
    ASSERT_EQ(s->recent_colors.size(), MAX_RECENT_COLOURS);
    EXPECT_EQ(s->recent_colors.back(), (Rgb{uint8_t(MAX_RECENT_COLOURS - 1), 0, 0}));
    // What lies past a limit is still read: a fault there fails the file as anywhere else.
    EXPECT_FALSE(read_settings(text.substr(0, text.size() - 2) + ",[256,0,0]]}").ok());
}

TEST(Settings, SaveCreatesTheDirectoryAndReplacesTheFile) {
    TempDir tmp;
    // None of these three nested folders exists yet, so the save has to create the parents as well
    // as the last one.
    const fs::path dir = tmp.path() / "a" / "b" / "conf";
    ScopedEnv env("IVELORN_CONFIG_DIR", dir.string());
    EXPECT_EQ(config_dir(), dir);
    Settings s;
    s.fill_gap = 5;
    EXPECT_TRUE(save_settings(s).ok());
    EXPECT_EQ(read_file(dir / "settings.json"), settings_json(s));
    // The folder holds nothing but the settings file, so a save that succeeds must not leave a
    // temporary beside it.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
    // A second save replaces the file.
    s.fill_gap = 6;
    EXPECT_TRUE(save_settings(s).ok());
    EXPECT_EQ(load_settings(dir).fill_gap, 6u);
}

TEST(Settings, RecentPathThatIsNotUtf8IsLeftOutOnly) {
    TempDir tmp;
    Settings s;
    // JSON text must be valid UTF-8, and read_settings refuses a whole file that isn't. The writer
    // therefore has to drop the one path it can't express, or the other two would be lost with it
    // at the next start.
    s.recent = {"/ok/one.png", fs::path("/bad/\xFF\xFE.png"), "/ok/two.png"};
    ASSERT_TRUE(write_settings_file(tmp.path(), s).ok());
    auto back = read_settings(read_file(tmp.path() / "settings.json"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->recent, (std::vector<fs::path>{"/ok/one.png", "/ok/two.png"}));
}

// A disk that fills up while settings.json is written, or a folder that may not be written to:
// the old file stays, and no temporary is left behind.
TEST(Settings, FailedWriteLeavesTheOldFile) {
    TempDir tmp;
    Settings s;
    ASSERT_TRUE(write_settings_file(tmp.path(), s).ok());
    const std::string before = read_file(tmp.path() / "settings.json");
    // The new record differs from the saved one, so a failed write that still changed the file
    // would show in the comparison with the old bytes.
    s.fill_gap = 77;
    {
        // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With
        // the signal ignored, the write fails with an error instead, and that stands in for a full
        // disk.
        const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        // Only the soft limit is lowered, which lets the process raise it again afterwards. The
        // settings text is far longer than 100 bytes, so writing breaks off partway.
        small.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Status written = write_settings_file(tmp.path(), s);
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        ::signal(SIGXFSZ, old_handler);
        // Checked only after the limit and the signal handler are back in place, so that neither
        // affects what the rest of the program writes.
        EXPECT_FALSE(written.ok());
    }
    EXPECT_EQ(read_file(tmp.path() / "settings.json"), before);
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
    // Root may write to a folder whatever its permission bits say, so this half would not fail for
    // root and is left out.
    if (::geteuid() != 0) {
        // Read and search rights remain, so the old file can still be read for the comparison, but
        // no new file can be created in the folder. The destructor of TempDir gives the rights
        // back.
        fs::permissions(tmp.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(write_settings_file(tmp.path(), s).ok());
        EXPECT_EQ(read_file(tmp.path() / "settings.json"), before);
    }
}

// ---- Two programs on one configuration folder. ----
//
// Each writer is this test program run again with only SettingsWriterChild.Run selected; its task
// in the environment is "<folder>:<which record>". It says it runs by a file in the folder's
// sibling "signals", once its first write is done, and writes until "stop" appears there.

constexpr const char* WRITER_VAR = "IVELORN_SETTINGS_WRITER";

// The marker files lie beside the configuration folder, not in it, so that the final listing of
// that folder shows only what the writers' saves left there.
fs::path signals_of(const fs::path& folder) {
    return folder.parent_path() / "signals";
}
fs::path running_mark(const fs::path& folder, int which) {
    return signals_of(folder) / ("writer-" + std::to_string(which) + ".running");
}

// A record whose recent list makes settings.json about `bytes` long; `which` tells the two apart
// and gives them different lengths.
Settings big_settings(int which, size_t bytes) {
    // For record 1 the folder name has 10 + 70 = 80 characters and each entry counts as 100 bytes,
    // so 65536 bytes take 656 paths. For record 2 it has 110 characters, an entry counts 130, and
    // 505 paths are enough. The added 20 covers the file name, quotes, comma, newline and
    // indentation.
    Settings s;
    s.fill_gap = uint32_t(which);
    const std::string folder =
        "/drawings/" + std::string(size_t(40 + 30 * which), 'a' + char(which));
    for (size_t n = 0; s.recent.size() * (folder.size() + 20) < bytes; ++n)
        s.recent.push_back(folder + "/" + std::to_string(n) + ".ivelorn");
    return s;
}

// The size comes in KiB, 64 by default, and the shift turns it into bytes: 64 gives 65536. The
// test and its writers each call this, so they must see the same variable, or the expected texts
// would not match what is written.
size_t stress_bytes() {
    const char* kib = std::getenv("IVELORN_SETTINGS_STRESS_KIB");
    return (kib ? size_t(std::stoul(kib)) : 64) << 10;
}

TEST(SettingsWriterChild, Run) {
    const char* task = std::getenv(WRITER_VAR);
    if (!task) GTEST_SKIP() << "runs only as the child of another test";
    const std::string t = task;
    // The search runs from the end because the folder's path may itself contain a colon, while the
    // record number after the last one can't.
    const size_t colon = t.rfind(':');
    const fs::path dir = t.substr(0, colon);
    const int which = std::stoi(t.substr(colon + 1));
    const Settings s = big_settings(which, stress_bytes());
    const pid_t parent = ::getppid();
    (void)write_settings_file(dir, s);
    // The mark comes after the first write, so once the test sees it, there is a settings.json to
    // read. Made earlier, it would let the test count a missing file as a broken snapshot.
    std::ofstream(running_mark(dir, which)).close();
    // Never outlives the test that started it.
    while (!fs::exists(signals_of(dir) / "stop") && ::getppid() == parent)
        (void)write_settings_file(dir, s);
    // Ends the process at once with the status that stop_writers expects, without returning to the
    // test framework.
    std::_Exit(0);
}

// Two programs save different settings over and over while a third reads the file: every text it
// finds is one of the two records, whole. The reading starts once both programs write (a loaded
// machine may take seconds to start them) and lasts 2 s. IVELORN_SETTINGS_STRESS_SECONDS and
// IVELORN_SETTINGS_STRESS_KIB make it the long run (60 s of 10 MiB records).
TEST(Settings, TwoProgramsSavingAtOnceNeverBreakTheFile) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "config";
    fs::create_directory(folder);
    fs::create_directory(signals_of(folder));
    const char* secs = std::getenv("IVELORN_SETTINGS_STRESS_SECONDS");
    const int seconds = secs ? std::stoi(secs) : 2;
    // The expected texts are computed here from the same two inputs that the writers use, so a
    // snapshot can be compared byte for byte. Mere parsing would not be enough to tell a whole
    // record from a mixture that happens to be valid JSON.
    const std::string texts[] = {settings_json(big_settings(1, stress_bytes())),
                                 settings_json(big_settings(2, stress_bytes()))};
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = test::spawn_self("SettingsWriterChild.Run", WRITER_VAR,
                                      folder.string() + ":" + std::to_string(w + 1));
        ASSERT_GT(writers[w], 0);
    }
    // Asks both writers to finish and waits for them, so no process outlives the test's folder. A
    // writer that the waiting loop has already collected makes waitpid fail and leaves status at
    // 0, which passes this check; the FAIL after the call reports that case.
    const auto stop_writers = [&] {
        std::ofstream(signals_of(folder) / "stop").close();
        for (pid_t pid : writers) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    };
    // Waits without a time limit of its own, so a writer that dies early has to be noticed here:
    // WNOHANG returns 0 at once while the child still runs and its pid once it has ended.
    while (!fs::exists(running_mark(folder, 1)) || !fs::exists(running_mark(folder, 2))) {
        for (pid_t pid : writers) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                stop_writers();
                FAIL() << "a writer ended before it wrote";
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    size_t snapshots = 0, broken = 0;
    std::string first_broken;
    // The period starts only now, with both writers known to be running. The steady clock keeps a
    // change of the system time from shortening or stretching it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = read_file(folder / "settings.json");
        ++snapshots;
        if (text == texts[0] || text == texts[1]) continue;
        // Only the first bad snapshot is described, by its length and whether it parses, since the
        // texts are too long to print. A short text suggests a partial write.
        if (broken++ == 0)
            first_broken = std::to_string(text.size()) +
                           " bytes, parses: " + (read_settings(text).ok() ? "yes" : "no");
    }
    // The writers must have ended before the folder is listed, because a running one could have a
    // temporary in it at that moment.
    stop_writers();
    std::printf("%zu snapshots of settings.json (%zu bytes), %zu broken\n", snapshots,
                texts[0].size(), broken);
    EXPECT_GT(snapshots, 0u);
    EXPECT_EQ(broken, 0u) << "the first: " << first_broken;
    const std::vector<std::string> left = names_in(folder);
    EXPECT_EQ(left, std::vector<std::string>{"settings.json"});
}

TEST(Settings, LoadFallsBackToDefaults) {
    TempDir tmp;
    EXPECT_EQ(load_settings(tmp.path() / "missing"), Settings{});
    // A repeated key is a fault, so neither 3 nor 4 is taken and the whole record falls back to
    // its defaults.
    std::ofstream(tmp.path() / "settings.json") << R"({"fill_gap": 3, "fill_gap": 4})";
    EXPECT_EQ(load_settings(tmp.path()), Settings{});
}

// A file that reads but does not parse is kept as settings.json.bad, replacing an older one, and
// the defaults are written at the next save; the warning names the reason and the kept file.
TEST(Settings, ADamagedFileIsKeptBesideWithAWarning) {
    const std::string bom = "\xEF\xBB\xBF" + settings_json(Settings{});
    // Each text can be read from disk but is refused as settings: a byte order mark before valid
    // JSON, a number too large for its type, an unknown language, a NaN literal, a default file
    // cut off after 400 bytes, and bytes that are not JSON at all.
    const std::string cases[] = {
        bom,
        R"({"fill_gap": 99999999999999999999})",
        R"({"lang": "Klingon"})",
        R"({"eraser_opacity": NaN})",
        DEFAULT_SETTINGS_JSON.substr(0, 400),
        "\x01\x02 not json",
    };
    for (const std::string& text : cases) {
        TempDir tmp;
        ScopedEnv env("IVELORN_CONFIG_DIR", tmp.path().string());
        // The older kept file lets the test tell replacing from merely creating: afterwards
        // settings.json.bad must hold exactly the text that was refused just now.
        std::ofstream(tmp.path() / "settings.json.bad") << "an older damaged file";
        std::ofstream(tmp.path() / "settings.json", std::ios::binary) << text;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_settings(tmp.path()), Settings{}) << text;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(tmp.path() / "settings.json.bad"), text);
        EXPECT_NE(log.find("settings.json is damaged ("), std::string::npos) << log;
        EXPECT_NE(log.find((tmp.path() / "settings.json.bad").string()), std::string::npos) << log;
        // A damaged file has been set aside, so saving is allowed again in the same run and puts a
        // fresh file in its place.
        EXPECT_TRUE(save_settings(Settings{}).ok());
        EXPECT_EQ(read_file(tmp.path() / "settings.json"), DEFAULT_SETTINGS_JSON);
    }
}

// A file that cannot be read at all stays as it is, and this run never writes over it.
TEST(Settings, AnUnreadableFileIsLeftUntouched) {
    // Each case puts something unreadable at the path of settings.json and gives the start of the
    // reason expected in the warning. The fifo has no writer, so a plain blocking open for reading
    // would hang the test there.
    struct Case {
        const char* what;
        void (*make)(const fs::path& file);
        const char* reason;
    } cases[] = {
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "settings.json is a folder"},
        {"symlink loop",
         [](const fs::path& f) {
             fs::create_symlink("loop", f);
             fs::create_symlink("settings.json", f.parent_path() / "loop");
         },
         "Too many levels of symbolic links"},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "settings.json is not a regular file"},
        {"no permission",
         [](const fs::path& f) {
             std::ofstream(f) << R"({"fill_gap": 5})";
             fs::permissions(f, fs::perms::none);
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        // Root can read a file without any permission bits, so the last case would load normally
        // for it.
        if (::geteuid() == 0 && std::string(c.what) == "no permission") continue;
        TempDir tmp;
        ScopedEnv env("IVELORN_CONFIG_DIR", tmp.path().string());
        const fs::path file = tmp.path() / "settings.json";
        c.make(file);
        // symlink_status looks at the link itself. Following it would end in an error for the link
        // loop and give no type to compare.
        const auto before = fs::symlink_status(file).type();
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_settings(tmp.path()), Settings{}) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("settings.json could not be read (") + c.reason),
                  std::string::npos)
            << c.what << ": " << log;
        // The load has to come before this save, since it is what finds the file unreadable. The
        // changed record then gives the save something new to write, yet it must return ok and
        // leave the entry as it was.
        Settings changed;
        changed.fill_gap = 9;
        EXPECT_TRUE(save_settings(changed).ok()) << c.what;  // left alone, no failure
        EXPECT_EQ(fs::symlink_status(file).type(), before) << c.what;
        // Setting a file aside as .bad is for content that was read and refused; here nothing was
        // read, so nothing may be moved.
        EXPECT_FALSE(fs::exists(tmp.path() / "settings.json.bad")) << c.what;
    }
}

TEST(Settings, ConfigDirectory) {
    {
        // This variable names the folder itself and comes back unchanged, even when relative. The
        // two settings tested below name a parent folder, to which Ivelorn is added.
        ScopedEnv env("IVELORN_CONFIG_DIR", "relative/dir");
        EXPECT_EQ(config_dir(), fs::path("relative/dir"));
    }
    // Unset until the end of the test, because it takes precedence and would hide the places tried
    // after it. XDG_CONFIG_HOME is unset the same way below, before HOME gets its turn.
    ScopedEnv env("IVELORN_CONFIG_DIR", std::nullopt);
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/conf");
        EXPECT_EQ(config_dir(), fs::path("/xdg/conf/Ivelorn"));
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    {
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(config_dir(), fs::path("/home/someone/.config/Ivelorn"));
    }
    // With no per-user folder at all, a private temporary folder takes its place.
    ScopedEnv home("HOME", std::nullopt);
    const fs::path dir = config_dir();
    EXPECT_EQ(dir.filename(), "Ivelorn");
    // The check is on the parent, the temporary folder that holds Ivelorn. The mask 077 selects
    // the rights of group and others, which must all be off, and the folder must belong to the
    // user running the program.
    struct stat st {};
    ASSERT_EQ(::stat(dir.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

std::vector<std::string> names(const std::vector<Brush>& brushes) {
    std::vector<std::string> n;
    for (const Brush& b : brushes) n.push_back(b.name);
    return n;
}

TEST(Settings, MergeBuiltinPresets) {
    const std::vector<Brush> presets = default_brushes();
    const std::vector<std::string> preset_names = names(presets);
    {
        // A first start, or an emptied list: the fourteen presets, all known.
        Settings s;
        // Emptying the list stands for a user who has no brushes left. No preset is recorded as
        // known yet, so none counts as deleted and the whole set is added.
        s.brushes.clear();
        merge_builtin_presets(s);
        EXPECT_EQ(s.brushes, presets);
        EXPECT_EQ(s.known_presets, preset_names);
    }
    {
        // Indices beyond the list come down to its last brush.
        Settings s;
        // The fourteen presets have the indices 0 to 13, so 99 comes down to 13, while an eraser
        // index of exactly 13 is still valid and stays.
        s.brush = 99;
        s.eraser = 13;
        merge_builtin_presets(s);
        EXPECT_EQ(s.brush, 13u);
        EXPECT_EQ(s.eraser, 13u);
    }
    {
        // A deleted preset stays deleted; a user brush with a built-in name keeps its place and
        // values (and its name becomes known); new presets are appended after the user's.
        Settings s;
        Brush ink;
        ink.name = "Ink";
        ink.size = 99.0f;
        Brush own;
        own.name = "Own";
        // Pencil is known but no longer in the list, so it counts as deleted. Ink is in the list
        // by name, so the user's version stands for the preset. That leaves 14 - 2 = 12 presets to
        // append, the first being presets[2], for 2 + 12 = 14 brushes.
        s.brushes = {own, ink};
        s.known_presets = {"Pencil"};
        s.brush = 1;
        merge_builtin_presets(s);
        ASSERT_EQ(s.brushes.size(), 2u + 12u);
        EXPECT_EQ(s.brushes[0], own);
        EXPECT_EQ(s.brushes[1], ink);
        EXPECT_EQ(s.brushes[2], presets[2]);
        EXPECT_EQ(std::count(s.known_presets.begin(), s.known_presets.end(), "Pencil"), 1);
        EXPECT_EQ(s.known_presets.size(), 14u);
        // Names are added to known_presets in preset order behind those already there: Pencil was
        // there, Ink follows it, and after the twelve new ones all 14 are listed, each just once.
        EXPECT_EQ(s.known_presets[1], "Ink");
        const std::vector<std::string> have = names(s.brushes);
        EXPECT_EQ(std::count(have.begin(), have.end(), "Pencil"), 0);
        // Appending at the end keeps the positions of the user's brushes, so the selected index
        // still means the same brush.
        EXPECT_EQ(s.brush, 1u);
        // Nothing changes a second time.
        const Settings once = s;
        // The merge must settle after one pass, or saved settings would grow or shift each time it
        // ran again.
        merge_builtin_presets(s);
        EXPECT_EQ(s, once);
    }
}

TEST(Settings, RecentLists) {
    Settings s;
    // Each add goes to the front and the oldest entry falls off the end. After /p/0 to /p/29 the
    // list runs from 29 down to 6, which is 24 entries.
    for (int i = 0; i < 30; ++i) add_recent_file(s, "/p/" + std::to_string(i));
    ASSERT_EQ(s.recent.size(), MAX_RECENT_FILES);
    EXPECT_EQ(s.recent.front(), "/p/29");
    EXPECT_EQ(s.recent.back(), "/p/6");
    // A path already in the list moves to the front and is not added twice, so nothing falls off
    // the end.
    add_recent_file(s, "/p/10");
    EXPECT_EQ(s.recent.size(), MAX_RECENT_FILES);
    EXPECT_EQ(s.recent[0], "/p/10");
    EXPECT_EQ(s.recent[1], "/p/29");
    EXPECT_EQ(std::count(s.recent.begin(), s.recent.end(), fs::path("/p/10")), 1);
    // The same file spelt with "." parts, repeated or trailing separators is one entry; letter
    // case still tells paths apart.
    for (const char* same : {"/d/./r.png", "/d//r.png", "//d/././r.png", "/d/r.png/"}) {
        Settings r;
        add_recent_file(r, "/d/r.png");
        // The entry that remains has the spelling given last, since the comparison ignores these
        // differences but the path is stored as it came.
        add_recent_file(r, same);
        EXPECT_EQ(r.recent, (std::vector<fs::path>{same})) << same;
    }
    Settings other;
    for (const char* p : {"/d/R.png", "/d/r.png"}) add_recent_file(other, p);
    EXPECT_EQ(other.recent.size(), 2u);
    // A relative path is kept as the file it names from the current folder, so that a start
    // from another folder still finds it; its spellings are one entry.
    const fs::path here = fs::current_path();
    Settings relative;
    // The second spelling replaces the first, and the third names a file in the parent folder and
    // goes in front, so two absolute paths remain.
    for (const char* p : {"r.png", "./r.png", "../r.png"}) add_recent_file(relative, p);
    EXPECT_EQ(relative.recent,
              (std::vector<fs::path>{here.parent_path() / "r.png", here / "r.png"}));
    // The export folders: the same, and whether a folder is new to the list.
    Settings folders;
    // The result is true only for a folder not yet in the list. "./out/" names the folder already
    // added as "out", so it returns false, but still moves to the front and leaves its spelling
    // with the trailing separator, which the empty last part in the expected path stands for.
    EXPECT_TRUE(add_export_folder(folders, "out"));
    EXPECT_TRUE(add_export_folder(folders, "/a"));
    EXPECT_FALSE(add_export_folder(folders, "./out/"));
    EXPECT_EQ(folders.export_folders, (std::vector<fs::path>{here / "out" / "", "/a"}));
    for (int i = 0; i < 20; ++i) add_export_folder(folders, "/f/" + std::to_string(i));
    EXPECT_EQ(folders.export_folders.size(), MAX_EXPORT_FOLDERS);

    // Colours follow the same order: after adding red values 0 to 11, the newest, 11, is first.
    // Adding 5 again puts it in front and 11 second, and the length stays at the limit.
    for (uint8_t i = 0; i < 12; ++i) add_recent_colour(s, Rgb{i, 0, 0});
    ASSERT_EQ(s.recent_colors.size(), MAX_RECENT_COLOURS);
    EXPECT_EQ(s.recent_colors.front(), (Rgb{11, 0, 0}));
    add_recent_colour(s, Rgb{5, 0, 0});
    EXPECT_EQ(s.recent_colors.size(), MAX_RECENT_COLOURS);
    EXPECT_EQ(s.recent_colors[0], (Rgb{5, 0, 0}));
    EXPECT_EQ(s.recent_colors[1], (Rgb{11, 0, 0}));
}

}  // namespace
}  // namespace ivelorn
