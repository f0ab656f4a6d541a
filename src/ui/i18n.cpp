#include "ui/i18n.h"

#include <atomic>
#include <unordered_map>

namespace ivelorn {
namespace {

constexpr std::array<TranslationRow, TRANSLATION_ROW_COUNT> TABLE = {{
#include "ui/translations.inc"
}};

constexpr size_t count_placeholders(std::string_view text) {
    size_t n = 0;
    for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2))
        ++n;
    return n;
}

// A short table would leave empty cells behind; a translation must carry its key's values.
constexpr bool table_is_complete() {
    for (const TranslationRow& row : TABLE) {
        for (std::string_view cell : row) {
            if (cell.empty() || count_placeholders(cell) != count_placeholders(row[0]))
                return false;
        }
    }
    return true;
}
static_assert(table_is_complete());

// English key -> its row. Built on the first lookup in another language, kept for the process.
using TranslationMap = std::unordered_map<std::string_view, const TranslationRow*>;

std::atomic<bool> g_map_built{false};
Language g_current = Language::En;

const TranslationMap& translation_map() {
    // A function-local static is initialised exactly once even if two threads race here.
    static const TranslationMap map = [] {
        TranslationMap m;
        m.reserve(TABLE.size());
        // In table order: a repeated key would leave the later row in place.
        for (const TranslationRow& row : TABLE) m.insert_or_assign(row[0], &row);
        g_map_built.store(true, std::memory_order_release);
        return m;
    }();
    return map;
}

constexpr std::array<std::string_view, BLEND_MODE_COUNT> BLEND_MODE_LABELS = {
    "Normal",      "Multiply",   "Screen",     "Overlay",    "Darken",    "Lighten", "Colour dodge",
    "Colour burn", "Hard light", "Soft light", "Difference", "Exclusion", "Add"};

constexpr std::array<std::string_view, 14> BUILT_IN_PRESET_NAMES = {
    "Pencil",        "Ink",      "Fine liner", "Marker",      "Soft airbrush",
    "Hard airbrush", "Charcoal", "Flat paint", "Calligraphy", "Technical pen",
    "Watercolour",   "Pastel",   "Spray",      "Leaves"};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the text between braces as an argument index: one or more ASCII digits, optionally after
// a single "+", within 64 bits. Anything else is not an index.
bool parse_index(std::string_view text, uint64_t& index) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (!is_digit(c)) return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    index = value;
    return true;
}

}  // namespace

Language current_language() {
    return g_current;
}
void set_current_language(Language lang) {
    g_current = lang;
}

std::span<const TranslationRow> translation_table() {
    return TABLE;
}

bool translation_map_built() {
    return g_map_built.load(std::memory_order_acquire);
}

std::string_view tr(std::string_view text) {
    const auto column = static_cast<size_t>(current_language());
    if (column == 0 || column >= LANGUAGE_COUNT) return text;
    const TranslationMap& map = translation_map();
    const auto it = map.find(text);
    if (it == map.end()) return text;
    return (*it->second)[column];
}

namespace {

template <typename F>
void float_text(F value, std::array<char, 32>& buf, uint8_t& inline_len, std::string& owned) {
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (res.ec == std::errc()) {
        inline_len = static_cast<uint8_t>(res.ptr - buf.data());
        return;
    }
    // Very large magnitudes need up to 309 integer digits in plain decimal.
    std::string text(400, '\0');
    const auto wide =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    text.resize(static_cast<size_t>(wide.ptr - text.data()));
    owned = std::move(text);
}

}  // namespace

// Each width keeps its own shortest digits: 0.1f reads "0.1", not the double nearest to it.
void FmtArg::set_float(float value) {
    float_text(value, buf_, inline_len_, owned_);
}
void FmtArg::set_float(double value) {
    float_text(value, buf_, inline_len_, owned_);
}

std::string fill_template(std::string_view pattern, std::span<const FmtArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    uint64_t next_auto = 0;
    std::string_view rest = pattern;
    while (true) {
        const size_t open = rest.find('{');
        if (open == std::string_view::npos) {
            out.append(rest);
            return out;
        }
        out.append(rest.substr(0, open));
        const std::string_view after_open = rest.substr(open + 1);
        const size_t close = after_open.find('}');
        if (close != std::string_view::npos) {
            const std::string_view inner = after_open.substr(0, close);
            uint64_t index = 0;
            bool placeholder = false;
            if (inner.empty()) {
                // The automatic count moves on even when its argument is missing.
                index = next_auto++;
                placeholder = true;
            } else {
                placeholder = parse_index(inner, index);
            }
            if (placeholder && index < args.size()) {
                out.append(args[static_cast<size_t>(index)].text());
                rest = after_open.substr(close + 1);
                continue;
            }
        }
        // Not a usable placeholder: the "{" is ordinary text, and so is what follows it.
        out.push_back('{');
        rest = after_open;
    }
}

std::string_view blend_mode_label(BlendMode mode) {
    const auto index = static_cast<size_t>(mode);
    // A mode byte from outside the enum is shown as Normal rather than read past the labels.
    return tr(index < BLEND_MODE_LABELS.size() ? BLEND_MODE_LABELS[index] : BLEND_MODE_LABELS[0]);
}

std::string_view brush_preset_label(std::string_view name) {
    for (std::string_view preset : BUILT_IN_PRESET_NAMES) {
        if (name == preset) return tr(name);
    }
    return name;
}

std::string_view language_menu_name(uint8_t lang_setting) {
    if (lang_setting < LANGUAGE_COUNT) {
        return language_display_name(static_cast<Language>(lang_setting));
    }
    return tr("Use system setting");
}

}  // namespace ivelorn
