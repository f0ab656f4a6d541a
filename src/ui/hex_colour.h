// Colours typed as hexadecimal text: the colour panel's hex field and the QA colour command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/document.h"

namespace ivelorn {

// "#FF8000", "ff8000", " ##Ff8000 " all give (255, 128, 0): white space around the text (any of
// Unicode's, such as the no-break space of a web page or an input method's ideographic space)
// and any number of leading "#" are ignored; the rest must be exactly six hexadecimal digits,
// else none.
std::optional<Rgb> parse_hex_colour(std::string_view text);

// Six upper-case hexadecimal digits, red, green, blue, without "#": "FF8000".
std::string hex_colour_text(Rgb c);

}  // namespace ivelorn
