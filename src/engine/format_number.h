// Numbers as text: the shortest decimal digits that read back as the same value.
//
// The stored documents and the QuickShape debug text both write numbers this way; they differ only
// in where the plain form gives way to the exponent form.
#pragma once

#include <string>

namespace ivelorn {

// The shortest digits laid out in plain decimal while the value has at most `max_int_digits`
// integer digits and its first significant digit lies at most -`min_exp` places after the point;
// in exponent form beyond either limit. A plain value always has a fraction ("3.0",
// "0.001"); the exponent form has none when one digit suffices ("1e-5", "2.5e16"). Non-finite
// values are written "NaN", "inf" and "-inf".
std::string format_shortest(float v, int max_int_digits, int min_exp);
std::string format_shortest(double v, int max_int_digits, int min_exp);

}  // namespace ivelorn
