// The lower-cased extension of a path, by which opening and export choose a format.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ivelorn {

// The text after the last "." of the file name, ASCII A-Z lowered; empty when the name has no dot,
// when its only dot is the first character, when it ends in a dot, or when the extension is not
// valid UTF-8.
std::string file_extension_lower(const std::filesystem::path& path);

// True when `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

}  // namespace ivelorn
