/*
 * Finds installed fonts through fontconfig and maps their files into memory. A search builds a
 * pattern with regular_query, lets fontconfig match or sort, and copies the result into a FontFace
 * with face_of; load_face_bytes then maps the file through a cache guarded by a mutex. The getters
 * for the UI fonts keep their first result in a function-local static, even when it is none, so a
 * font installed later is not seen by them in the same process.
 */
#include "platform/font_lookup.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "os/logging.h"

namespace ivelorn::platform {
namespace {

constexpr const char* LOG_TARGET = "tesmun_core::fonts";

// Korean UI fonts first (the general font must cover Hangul), then common sans-serif UI fonts.
constexpr std::array<std::string_view, 9> UI_FAMILIES = {
    "Apple SD Gothic Neo", "Malgun Gothic",  "Noto Sans CJK KR", "Noto Sans KR", "NanumGothic",
    "Pretendard",          "Helvetica Neue", "Segoe UI",         "DejaVu Sans"};

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// fontconfig compares family names ignoring case and blanks; so do we.
bool same_family(std::string_view a, std::string_view b) {
    // Drops blanks and lowers ASCII letters only: "Noto Sans KR" and "notosanskr" both fold to
    // "notosanskr", while the bytes of a Hangul name pass unchanged.
    auto fold = [](std::string_view s) {
        std::string out;
        for (char c : s) {
            if (c == ' ') continue;
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        return out;
    };
    return fold(a) == fold(b);
}

// A query for a regular, upright, normal-width scalable face, with the configuration's
// substitutions applied (as every fontconfig match must be).
Pattern regular_query(std::string_view family, std::optional<std::string_view> lang) {
    Pattern pat(FcPatternCreate());
    if (!pat) return pat;
    // fontconfig needs a terminated string, which a string_view does not promise; the pattern
    // keeps its own copy.
    const std::string fam(family);
    FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
    if (lang) {
        const std::string l(*lang);
        FcPatternAddString(pat.get(), FC_LANG, reinterpret_cast<const FcChar8*>(l.c_str()));
    }
    FcPatternAddInteger(pat.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pat.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
    // The configuration's rules run first, then the defaults fill what is still unset; the
    // matching calls expect both.
    FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    return pat;
}

// The face a fontconfig pattern describes, when it is a scalable font file.
std::optional<FontFace> face_of(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return {};
    FcBool scalable = FcFalse;
    // Only an explicit "not scalable" rejects the face; a pattern without the property passes.
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) return {};
    FontFace face;
    face.path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) face.face_index = index;
    FcChar8* name = nullptr;
    // A face can carry several family names, for example in several languages; match_family
    // accepts any of them.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        face.families.emplace_back(reinterpret_cast<const char*>(name));
    }
    return face;
}

bool covers_language(FcPattern* font, std::string_view lang) {
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch || !langs) return false;
    const std::string l(lang);
    // Only an exact answer counts: a font that lists the language just for another territory, such
    // as zh-tw when zh-cn is asked, is refused.
    return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(l.c_str())) == FcLangEqual;
}

// fontconfig's list of installed fonts plays the part of the font database: loaded once, with
// one record of its size and load time.
void system_font_database() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto start = std::chrono::steady_clock::now();
        FcInit();
        int faces = 0;
        // These sets belong to the configuration and must not be freed.
        if (FcFontSet* set = FcConfigGetFonts(nullptr, FcSetSystem)) faces = set->nfont;
        if (FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication)) faces += set->nfont;
        const auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        os::log_target(LOG_TARGET)
            .info("Loaded {} system font faces in {:.1f} ms", faces, elapsed.count());
    });
}

// A font file mapped read-only for the rest of the process.
std::optional<std::span<const uint8_t>> map_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::optional<std::span<const uint8_t>> out;
    // An empty file cannot be mapped, and a directory or device is no font file.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<size_t>(st.st_size);
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) out = std::span<const uint8_t>(static_cast<const uint8_t*>(p), size);
    }
    // The mapping stays valid without the descriptor.
    close(fd);
    return out;
}

// Both maps are used under the lock. Faces of one collection file have separate entries in faces
// but share one mapping in files, for example indexes 0 and 2 of the same path.
struct FaceCache {
    std::mutex lock;
    std::map<std::string, SystemFont> faces;                // "family#index"
    std::map<std::string, std::span<const uint8_t>> files;  // path -> mapping
};

FaceCache& face_cache() {
    static FaceCache* cache = new FaceCache;  // never destroyed: the mappings outlive everything
    return *cache;
}

// Tries the families in order; one whose file cannot be mapped is passed over like one that is not
// installed.
std::optional<SystemFont> load_family_list(std::initializer_list<std::string_view> families) {
    for (std::string_view family : families) {
        if (auto face = match_family(family)) {
            if (auto font = load_face_bytes(*face)) return font;
        }
    }
    return {};
}

// Named families come first; only when none loads does the language search decide, and its single
// result is final, even when its file cannot be mapped.
std::optional<SystemFont> script_font(std::initializer_list<std::string_view> families,
                                      std::string_view lang, std::optional<std::string_view> word) {
    if (auto font = load_family_list(families)) return font;
    if (auto face = match_language(lang, word)) return load_face_bytes(*face);
    return {};
}

}  // namespace

// Compares whole parts, case-sensitively: "Noto Sans CJK SC" is tried as "Noto", "Sans", "CJK" and
// "SC", while "NotoSansSC" does not have the word "SC". The last part has no blank after it;
// substr then takes all that is left.
bool family_has_word(std::string_view family, std::string_view word) {
    while (!family.empty()) {
        const size_t space = family.find(' ');
        if (family.substr(0, space) == word) return true;
        if (space == std::string_view::npos) break;
        family.remove_prefix(space + 1);
    }
    return false;
}

std::optional<FontFace> match_family(std::string_view family) {
    Pattern pat = regular_query(family, std::nullopt);
    if (!pat) return {};
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(nullptr, pat.get(), &result));
    if (!font || result != FcResultMatch) return {};
    auto face = face_of(font.get());
    if (!face) return {};
    // fontconfig never says no: it hands out its best substitute. Only the family itself counts.
    for (const std::string& name : face->families) {
        if (same_family(name, family)) return face;
    }
    return {};
}

std::optional<FontFace> match_language(std::string_view lang,
                                       std::optional<std::string_view> preferred_word) {
    Pattern pat = regular_query("sans-serif", lang);
    if (!pat) return {};
    FcResult result = FcResultNoMatch;
    // Sorted by closeness to the query; FcTrue leaves out fonts that add no characters to those
    // before them. The patterns belong to the set, so face_of copies what must outlive it.
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
        FcFontSort(nullptr, pat.get(), FcTrue, nullptr, &result));
    if (!sorted) return {};
    // Best: a regular upright face with the preferred word; then any regular upright face; then
    // any face that covers the language at all.
    std::optional<FontFace> first_regular, first_any;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        if (!covers_language(font, lang)) continue;
        auto face = face_of(font);
        if (!face) continue;
        // The defaults stay when the pattern has no such value, so a face that does not state its
        // weight or slant counts as regular and upright.
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        if (weight != FC_WEIGHT_REGULAR || slant != FC_SLANT_ROMAN) {
            if (!first_any) first_any = std::move(face);
            continue;
        }
        if (!preferred_word) return face;
        for (const std::string& name : face->families) {
            if (family_has_word(name, *preferred_word)) return face;
        }
        if (!first_regular) first_regular = std::move(face);
    }
    // With the word "SC" and a sorted list of a bold face, a plain regular face and a regular
    // "Noto Sans SC", the loop has already returned the third. Without the third, the plain
    // regular face is chosen; without that too, the bold one.
    return first_regular ? first_regular : first_any;
}

std::optional<FontFace> match_sans_serif() {
    Pattern pat = regular_query("sans-serif", std::nullopt);
    if (!pat) return {};
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(nullptr, pat.get(), &result));
    if (!font || result != FcResultMatch) return {};
    // No comparison of names here: whatever fontconfig substitutes is a valid answer.
    return face_of(font.get());
}

std::optional<SystemFont> load_face_bytes(const FontFace& face) {
    if (face.path.empty()) return {};
    const std::string key = (face.families.empty() ? std::string() : face.families.front()) + "#" +
                            std::to_string(face.face_index);
    FaceCache& cache = face_cache();
    // Held while the file is mapped, so that two threads cannot map the same path twice.
    std::lock_guard guard(cache.lock);
    if (auto it = cache.faces.find(key); it != cache.faces.end()) return it->second;
    std::span<const uint8_t> bytes;
    if (auto it = cache.files.find(face.path); it != cache.files.end()) {
        bytes = it->second;
    } else {
        auto mapped = map_file(face.path);
        // A failure is not remembered; a later call tries the file again.
        if (!mapped) return {};
        bytes = *mapped;
        cache.files.emplace(face.path, bytes);
    }
    SystemFont font{face.families.empty() ? std::string() : face.families.front(), bytes,
                    face.face_index};
    cache.faces.emplace(key, font);
    return font;
}

std::optional<SystemFont> find_system_font() {
    system_font_database();
    for (std::string_view family : UI_FAMILIES) {
        if (auto face = match_family(family)) {
            if (auto font = load_face_bytes(*face)) return font;
        }
    }
    if (auto face = match_sans_serif()) return load_face_bytes(*face);
    return {};
}

const std::optional<SystemFont>& default_ui_font() {
    static const std::optional<SystemFont> font = find_system_font();
    return font;
}

const std::optional<SystemFont>& simplified_chinese_ui_font() {
    static const std::optional<SystemFont> font =
        script_font({"Microsoft YaHei", "SimSun"}, "zh-cn", "SC");
    return font;
}

const std::optional<SystemFont>& traditional_chinese_ui_font() {
    static const std::optional<SystemFont> font =
        script_font({"Microsoft JhengHei", "MingLiU"}, "zh-tw", "TC");
    return font;
}

const std::optional<SystemFont>& japanese_ui_font() {
    // No preferred word: when none of the three families loads, the first regular face that covers
    // Japanese is taken.
    static const std::optional<SystemFont> font =
        script_font({"Yu Gothic", "Meiryo", "MS Gothic"}, "ja", std::nullopt);
    return font;
}

}  // namespace ivelorn::platform
