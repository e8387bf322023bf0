#include "Numbers.h"

#include "ConvertedExportNumbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace quillon {

namespace {

// Integers up to 2^53 are exact doubles.
constexpr std::uint64_t kMantissaLimit = std::uint64_t { 1 } << 53;

constexpr double kPowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
    1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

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

// Two decimal digits per entry, "00" to "99".
constexpr char kDigitPairs[]
    = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";

// Rounds numerator / 2^shift half to even, as glibc's printf rounds the
// exact binary value in the default rounding mode.
template <class Wide> std::uint64_t RoundShifted(Wide numerator, int shift)
{
    const Wide quotient = numerator >> shift;
    const Wide remainder = numerator - (quotient << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    auto rounded = static_cast<std::uint64_t>(quotient);
    if (remainder > half || (remainder == half && (rounded & 1u) != 0))
        ++rounded;
    return rounded;
}

// printf "%f" for finite values below 9e12, exact: the value times 10^6 is
// the integer fraction mantissa * 10^6 / 2^shift, rounded to an integer.
// Single-precision results have short mantissas and stay in 64 bits.
// `scaled` gets |value| * 10^6 so rounded; false for a value that needs the
// general path.
bool ScaledFixed6(double value, std::uint64_t& scaled, bool& negative)
{
    if (!(std::fabs(value) < 9.0e12))
        return false;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t { 1 } << 52) - 1);
    int shift; // value = mantissa / 2^shift
    if (biased == 0) {
        shift = 1074;
    } else {
        mantissa |= std::uint64_t { 1 } << 52;
        shift = 1075 - biased;
    }
    scaled = 0;
    if (static_cast<float>(value) == value) {
        // A single-precision value (24 significant bits) times 10^6 = 15625 * 2^6
        // (14 bits) is exact in a double, and adding and taking away 2^52
        // rounds it to an integer, half to even, in the default rounding mode.
        // From 2^52 on every double is an integer.
        double product = std::fabs(value) * 1e6;
        if (product < 0x1p52)
            product = (product + 0x1p52) - 0x1p52;
        scaled = static_cast<std::uint64_t>(product);
    } else if (mantissa != 0) {
        if (shift > 0) {
            const int drop = std::min(std::countr_zero(mantissa), shift);
            mantissa >>= drop;
            shift -= drop;
        }
        if (shift <= 0) {
            scaled = (mantissa << -shift) * 1000000u; // below 9e18 by the bound above
        } else if (shift >= 100) {
            scaled = 0; // far below half a millionth
        } else if (mantissa < (std::uint64_t { 1 } << 44) && shift < 64) {
            scaled = RoundShifted<std::uint64_t>(mantissa * 1000000u, shift);
        } else {
#ifdef __SIZEOF_INT128__
            scaled
                = RoundShifted<unsigned __int128>(static_cast<unsigned __int128>(mantissa) * 1000000u, shift);
#else
            return false;
#endif
        }
    }
    return true;
}

// Writes the text at `out` (at most 21 bytes) and returns its end, or nullptr
// with nothing written when the value needs the general path.
char* WriteFixed6Fast(char* const out, double value)
{
    std::uint64_t scaled;
    bool negative;
    if (!ScaledFixed6(value, scaled, negative))
        return nullptr;
    std::uint64_t whole = scaled / 1000000u;
    const auto fraction = static_cast<std::uint32_t>(scaled - whole * 1000000u);
    char* p = out;
    if (negative)
        *p++ = '-';
    // The integer digits are written from their end, which is known first.
    int digits = 1;
    for (std::uint64_t next = 10; whole >= next; next *= 10)
        ++digits;
    char* const point = p + digits;
    p = point;
    while (whole >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (whole % 100), 2);
        whole /= 100;
    }
    if (whole >= 10)
        std::memcpy(p - 2, kDigitPairs + 2 * whole, 2);
    else
        p[-1] = static_cast<char>('0' + whole);
    // The three pairs of decimals computed side by side, not one after another.
    point[0] = '.';
    std::memcpy(point + 1, kDigitPairs + 2 * (fraction / 10000u), 2);
    std::memcpy(point + 3, kDigitPairs + 2 * (fraction / 100u % 100u), 2);
    std::memcpy(point + 5, kDigitPairs + 2 * (fraction % 100u), 2);
    return point + 7;
}

bool AppendFixed6Fast(std::string& out, double value)
{
    char buffer[32];
    char* const end = WriteFixed6Fast(buffer, value);
    if (end == nullptr)
        return false;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return true;
}

// Both number forms start alike: white space as strtod skips it, then an
// optional sign. Moves `i` past them; true for a minus.
bool SkipSpaceAndSign(std::string_view text, std::size_t& i)
{
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return text[i++] == '-';
    return false;
}

} // namespace

double ReadReal(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    const bool negative = SkipSpaceAndSign(text, i);
    const std::size_t start = i;
    // The digits gathered as an integer, with the number of them behind the
    // point. Up to 19 digits fit in 64 bits; with more the integer is not
    // used (unsigned arithmetic wraps harmlessly) and the general path below
    // reads the number.
    std::uint64_t mantissa = 0;
    const auto gather = [&]() {
        for (; i < n; ++i) {
            const auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0');
            if (digit > 9)
                break;
            mantissa = mantissa * 10 + digit;
        }
    };
    gather();
    std::size_t digits = i - start;
    int fractionDigits = 0;
    if (i < n && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        gather();
        // Kept within an int: a million digits behind the point already send
        // the number to the general path below.
        fractionDigits = static_cast<int>(std::min<std::size_t>(i - fractionStart, 1000000));
        digits += i - fractionStart;
    }
    // No digit: "inf", "nan", a bare point or sign, or no number at all.
    if (digits == 0)
        return 0.0;
    // An exponent counts only with at least one digit: "1e" and "1e+" read 1.
    int exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < n && IsDigit(text[j])) {
            for (; j < n && IsDigit(text[j]); ++j) {
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j] - '0');
            }
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }
    // A mantissa of at most 2^53 and a power of ten of at most 10^22 are both
    // exact doubles, so one multiplication or division rounds correctly, as
    // strtod does. Data files hold such numbers almost always.
    const int scale = exponent - fractionDigits;
    double value;
    if (digits <= 19 && mantissa <= kMantissaLimit && scale >= -22 && scale <= 22) {
        value = static_cast<double>(mantissa);
        if (scale < 0)
            value /= kPowersOfTen[-scale];
        else
            value *= kPowersOfTen[scale];
    } else {
        const std::string_view number = text.substr(start, i - start);
        const auto result = std::from_chars(
            number.data(), number.data() + number.size(), value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range)
            value = OutOfRangeValue(number);
    }
    return negative ? -value : value;
}

std::int32_t ReadInteger(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    const bool negative = SkipSpaceAndSign(text, i);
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

namespace detail {

char* WriteFixed6(char* out, double value)
{
    return WriteFixed6Fast(out, value);
}

bool ReadBackFixed6(double value, double& read)
{
    std::uint64_t scaled;
    bool negative;
    if (!ScaledFixed6(value, scaled, negative) || scaled >= (std::uint64_t { 1 } << 53))
        return false;
    // Both exact as doubles, so the quotient is the double nearest the
    // text's decimal value: what reading the text gives.
    const double magnitude = static_cast<double>(scaled) / 1e6;
    read = negative ? -magnitude : magnitude;
    return true;
}

} // namespace detail

} // namespace quillon
