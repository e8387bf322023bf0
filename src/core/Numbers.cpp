#include "Numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace quillon {

namespace {

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The white space that strtod skips in the C locale.
constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// from_chars reports a value beyond the double range without giving it. The
// decimal exponent of the first significant digit tells overflow (infinity,
// as strtod gives) from underflow (zero). Only values beyond 1e308 or below
// 1e-323 get here, so the estimate needs no precision.
double OutOfRangeValue(std::string_view number)
{
    std::size_t i = 0;
    long long position = 0; // decimal exponent of the first significant digit, without the exponent part
    bool seenPoint = false;
    bool found = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        if (!IsDigit(c))
            break;
        if (!seenPoint) {
            if (found || c != '0') {
                found = true;
                ++integerDigits;
            }
        } else if (!found) {
            if (c == '0') {
                ++leadingFractionZeros;
            } else {
                found = true;
            }
        }
    }
    if (!found)
        return 0.0;
    position = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);

    long long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            negative = number[i] == '-';
            ++i;
        }
        for (; i < number.size() && IsDigit(number[i]); ++i) {
            if (exponent < 1000000000)
                exponent = exponent * 10 + (number[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    return position + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// printf "%f" for finite values whose scaled magnitude fits 64 bits, exact:
// the binary value times 10^6 is an integer fraction m * 10^6 / 2^k, rounded
// half to even as glibc's printf does in the default rounding mode.
#ifdef __SIZEOF_INT128__
bool AppendFixed6Fast(std::string& out, double value)
{
    if (!(std::fabs(value) < 9.0e12))
        return false;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t { 1 } << 52) - 1);
    int shift; // value = mantissa / 2^shift
    if (biased == 0) {
        shift = 1074;
    } else {
        mantissa |= std::uint64_t { 1 } << 52;
        shift = 1075 - biased;
    }
    std::uint64_t scaled; // |value| * 10^6, rounded
    if (mantissa == 0) {
        scaled = 0;
    } else if (shift <= 0) {
        scaled = (mantissa << -shift) * 1000000u; // below 9e18 by the bound above
    } else if (shift >= 100) {
        scaled = 0; // far below half a millionth
    } else {
        const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * 1000000u;
        const unsigned __int128 quotient = product >> shift;
        const unsigned __int128 remainder = product - (quotient << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        scaled = static_cast<std::uint64_t>(quotient);
        if (remainder > half || (remainder == half && (scaled & 1u) != 0))
            ++scaled;
    }
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    std::uint64_t fraction = scaled % 1000000u;
    std::uint64_t whole = scaled / 1000000u;
    for (int d = 0; d < 6; ++d) {
        *--p = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative)
        *--p = '-';
    out.append(p, end);
    return true;
}
#else
bool AppendFixed6Fast(std::string&, double)
{
    return false;
}
#endif

} // namespace

double ReadReal(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // No digit: "inf", "nan", a bare point or sign, or no number at all.
    if (digits == 0)
        return 0.0;
    // An exponent counts only with at least one digit: "1e" and "1e+" read 1.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    const std::string_view number = text.substr(start, i - start);
    double value = 0.0;
    const auto result
        = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = OutOfRangeValue(number);
    return negative ? -value : value;
}

std::int32_t ReadInteger(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kLimit = std::int64_t { std::numeric_limits<std::int32_t>::max() } + 1;
    std::int64_t magnitude = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (negative)
        return static_cast<std::int32_t>(-std::min(magnitude, kLimit));
    return static_cast<std::int32_t>(std::min(magnitude, kLimit - 1));
}

std::string FormatFixed(double value, int precision)
{
    std::string text;
    AppendFixed(text, value, precision);
    return text;
}

void AppendFixed(std::string& out, double value, int precision)
{
    if (precision == 6 && AppendFixed6Fast(out, value))
        return;
    // The longest "%f" text: a sign, 309 integer digits of the largest
    // double, the point and the decimals.
    std::array<char, 400> buffer;
    if (precision >= 0 && precision <= 64) {
        const auto result = std::to_chars(
            buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
        out.append(buffer.data(), result.ptr);
        return;
    }
    std::string large(static_cast<std::size_t>(precision < 0 ? 0 : precision) + 400, '\0');
    const auto result = std::to_chars(large.data(), large.data() + large.size(), value,
        std::chars_format::fixed, precision < 0 ? 6 : precision);
    out.append(large.data(), result.ptr);
}

} // namespace quillon
