// Reading the parts of one QA command: "WORD" or "WORD:ARGS", the numbers of ARGS, and the few
// stricter forms some commands want (an unsigned decimal, the text around the first comma).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ivelorn {

struct QaCommandParts {
    std::string_view word;  // before the first ":", or the whole command
    std::string_view args;  // after the first ":", or empty; never trimmed
};

QaCommandParts split_qa_command(std::string_view command);

// One piece read as a 32-bit float, exactly as written (no trimming): an optional sign, digits
// with an optional point and exponent. Infinities, NaN and values beyond the float range are
// refused, since no command can use them; a value too small for a float reads as 0.
std::optional<float> qa_number(std::string_view text);

// The numbers of ARGS: its comma-separated pieces, each trimmed, that read as numbers, in order;
// the other pieces are skipped.
std::vector<float> qa_numbers(std::string_view args);

// numbers[index], or `fallback` when there are not that many.
float qa_number_or(const std::vector<float>& numbers, size_t index, float fallback);

// An optional "+" then decimal digits only, within u64; anything else (a sign "-", a blank, an
// empty text, overflow) is none.
std::optional<uint64_t> qa_unsigned(std::string_view text);

// The text before the first "," of ARGS (all of it when there is none).
std::string_view qa_first_word(std::string_view args);
// The text after the first "," of ARGS; none when there is no comma.
std::optional<std::string_view> qa_after_first_comma(std::string_view args);

// White space trimmed from both ends.
std::string_view qa_trim(std::string_view text);

}  // namespace ivelorn
