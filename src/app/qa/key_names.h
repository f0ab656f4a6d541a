// The key names a QA script may use in "key:", and the key each stands for in the window's raw
// input. Names are matched exactly as written, except that the letters A to Z are accepted in
// either case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/raw_input.h"

namespace ivelorn {

struct NamedKey {
    platform::KeyCode code = platform::KeyCode::None;
    // The X key symbol the window system would report without Shift (letters in lower case).
    uint32_t keyval = 0;
};

// "Escape", "Enter", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
// "PageDown", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "F1".."F12", "Num0".."Num9",
// "A".."Z", and the punctuation keys "Minus", "Plus", "Equals", "OpenBracket", "CloseBracket",
// "Comma", "Period", "Slash", "Backslash", "Semicolon", "Quote", "Backtick". None for any other
// name.
std::optional<NamedKey> key_from_name(std::string_view name);

// The key symbol with Shift held: letters become upper case, other keys keep theirs.
uint32_t shifted_keyval(const NamedKey& key);

}  // namespace ivelorn
