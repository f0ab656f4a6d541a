#include "files/lossy_text.h"

namespace ivelorn {

namespace {

// The length of the well-formed sequence a lead byte starts, and the range its second byte must
// lie in (the later bytes are always 80..BF); 0 for a byte that starts none.
struct Lead {
    int length = 0;
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
};

Lead lead_of(uint8_t c) {
    if (c < 0x80) return {1};
    if (c >= 0xC2 && c <= 0xDF) return {2};
    if (c == 0xE0) return {3, 0xA0, 0xBF};  // no overlong forms
    if (c == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (c >= 0xE1 && c <= 0xEF) return {3};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
    if (c >= 0xF1 && c <= 0xF3) return {4};
    return {};
}

}  // namespace

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const Lead lead = lead_of(static_cast<uint8_t>(s[i]));
        // How many bytes from i on still fit a well-formed sequence.
        size_t good = lead.length == 0 ? 0 : 1;
        while (good > 0 && good < static_cast<size_t>(lead.length) && i + good < s.size()) {
            const auto c = static_cast<uint8_t>(s[i + good]);
            const uint8_t lo = good == 1 ? lead.lo : 0x80, hi = good == 1 ? lead.hi : 0xBF;
            if (c < lo || c > hi) break;
            ++good;
        }
        if (good != 0 && good == static_cast<size_t>(lead.length)) {
            out.append(s.substr(i, good));
            i += good;
        } else {
            out += "\xEF\xBF\xBD";
            i += good == 0 ? 1 : good;
        }
    }
    return out;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace ivelorn
