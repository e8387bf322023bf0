// Reading and writing numbers as the data and configuration files hold them.
// Reading is lenient (leading white space skipped, reading stops at the first
// byte that does not fit, no number reads 0) and never depends on the locale;
// writing gives exactly the digits of the printf conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The decimal number at the start of the text, as strtod reads a decimal
// number: white space, an optional sign, digits with an optional point, an
// optional exponent. "inf", "nan" and hexadecimal read only their leading
// decimal number, or 0. Out of range: +-infinity, or +-0 for underflow.
double ReadReal(std::string_view text);

// The decimal integer at the start of the text: white space, an optional sign,
// digits; 0 without digits. Values beyond the 32-bit range saturate.
std::int32_t ReadInteger(std::string_view text);

// Rounding to the nearest single-precision value.
inline float ToSingle(double value) { return static_cast<float>(value); }

// printf "%.<precision>f" of the value.
std::string FormatFixed(double value, int precision);
// Appends printf "%.<precision>f" of the value to `out`.
void AppendFixed(std::string& out, double value, int precision);

} // namespace quillon
