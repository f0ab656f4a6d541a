/*
 * Cuts the extension from a path's file name and tells whether a string is well-formed UTF-8. The
 * extension passes that check before its ASCII letters are lowered, so a caller gets valid UTF-8
 * or an empty string.
 */
#include "files/file_extension.h"

#include <cstdint>

namespace ivelorn {

bool is_valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // n counts the continuation bytes still due, so i + n is the last index the loop below
        // reads.
        if (i + n >= s.size()) return false;  // truncated sequence
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t MIN_FOR_LENGTH[4] = {0, 0x80, 0x800, 0x10000};
        // Bytes C0 AF decode to 0x2F, under the 0x80 that a two-byte form must reach, so they are
        // refused.
        if (cp < MIN_FOR_LENGTH[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::string file_extension_lower(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") return {};
    const size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz"; ".png" gives nothing.
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    if (!is_valid_utf8(ext)) return {};
    // Bytes of a multi-byte character are 0x80 or above, so this leaves them alone.
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

}  // namespace ivelorn
