// A single-line text field over the toolkit's own, bound to a std::string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text_styles.h"

namespace ivelorn {

struct TextFieldResult {
    bool changed = false;  // the text was edited this frame
    bool focused = false;  // the field holds the keyboard focus
};

enum class TextFieldFlags : uint8_t {
    None,
    SelectAllOnFocus,  // typing into a freshly focused field replaces the whole text
};

// `id` tells fields apart in one window; texts longer than 255 bytes are cut.
TextFieldResult text_field(std::string_view id, std::string& text, float width, FontFamily family,
                           float size, TextFieldFlags flags = TextFieldFlags::None);

}  // namespace ivelorn
