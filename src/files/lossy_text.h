// Text from bytes that should be UTF-8 but may not be: what is kept of a name read from a file
// or a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ivelorn {

// `s` with each maximal invalid subsequence (the longest start of a well-formed sequence, or one
// byte that cannot start one) replaced by one U+FFFD: E2 82 41 gives U+FFFD then "A".
std::string utf8_lossy(std::string_view s);

// Appends the UTF-8 form of a code point (a surrogate or a value past U+10FFFF becomes U+FFFD).
void append_utf8(std::string& out, uint32_t cp);

}  // namespace ivelorn
