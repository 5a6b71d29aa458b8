#pragma once
// Number reading and writing for the wire, always in the C locale whatever the
// user's locale is ("%f" is six decimals with a point).

#include <string>
#include <string_view>

namespace hv7418::textnum {

// printf-style formatting in the C locale.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "%f": fixed point, six decimals.
std::string fixed6(double value);

// The decimal integer at the start of the text, leading blanks skipped; 0 when
// there is none (like C's atoi, without overflow: saturates).
int leadingInt(std::string_view text);
// The real number at the start (sign, digits, point, exponent as strtod); 0
// when the text does not start with a number.
double leadingReal(std::string_view text);
// Like leadingReal, and tells where the number ended (0 when there is none).
double leadingReal(std::string_view text, size_t& consumed);
// A hexadecimal integer at the start ("C0", "0x1F"); 0 when there is none.
int leadingHex(std::string_view text);
// The text up to the first blank (leading blanks skipped).
std::string firstWord(std::string_view text);
// Letters compared without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b);
// Position of needle in text without regard to case, or npos.
size_t findNoCase(std::string_view text, std::string_view needle);

}  // namespace hv7418::textnum
