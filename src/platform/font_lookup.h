// Installed fonts that cover what the embedded Latin faces lack: a general UI font (Korean first)
// and one font per East Asian script, found through fontconfig.
//
// Each font is looked up at most once per process and its file is memory-mapped once; the bytes
// stay mapped until the process ends. Every failure (no such family, unreadable file, failed
// mapping) gives none and is not reported; the interface then falls back to the next font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ivelorn::platform {

struct SystemFont {
    std::string family;              // the first family name of the chosen face
    std::span<const uint8_t> bytes;  // the whole font file, read-only, alive for the process
    int face_index = 0;              // 0 for a single-face file; the position in a collection
};

// A face that fontconfig chose: its file, its index in the file, and its family names.
struct FontFace {
    std::string path;
    int face_index = 0;
    std::vector<std::string> families;  // the first is the face's own name
};

// The general UI font: the first family of a fixed list (Korean UI fonts first) that the system
// really has, else the system's generic sans-serif font. Computed on the first call.
const std::optional<SystemFont>& default_ui_font();
// One font per script, for a Japanese or Chinese interface. Computed on the first call.
const std::optional<SystemFont>& simplified_chinese_ui_font();
const std::optional<SystemFont>& traditional_chinese_ui_font();
const std::optional<SystemFont>& japanese_ui_font();

// The search behind default_ui_font (uncached).
std::optional<SystemFont> find_system_font();

// The best regular, upright, normal-width face of the family, only when the system really has
// that family: fontconfig always substitutes something, and a substitute does not count.
std::optional<FontFace> match_family(std::string_view family);
// The best regular face of a font that covers the language (a fontconfig language tag such as
// "ja" or "zh-tw"). With a preferred word, a face one of whose family names has that word
// (split at spaces) wins over the others; else the best covering face.
std::optional<FontFace> match_language(std::string_view lang,
                                       std::optional<std::string_view> preferred_word);
// The system's generic sans-serif face, whatever family it is.
std::optional<FontFace> match_sans_serif();

// The face's file mapped through the process-wide cache (key: first family name, "#", index).
std::optional<SystemFont> load_face_bytes(const FontFace& face);

// Whether a family name, split at spaces, has a part equal to the word ("SC" in "Noto Sans CJK
// SC").
bool family_has_word(std::string_view family, std::string_view word);

}  // namespace ivelorn::platform
