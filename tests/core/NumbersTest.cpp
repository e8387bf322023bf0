#include "Numbers.h"

#include "ConvertedExportNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace quillon {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Whether a decimal number that std::from_chars found out of range lies
// beyond the largest double (rather than below the smallest): the decimal
// exponent of its first nonzero digit, its own exponent included, is
// positive.
bool Overflows(std::string_view number)
{
    long long digitsBeforePoint = 0, leadingZeros = 0;
    bool point = false, nonzero = false;
    std::size_t i = 0;
    for (; i < number.size() && (number[i] == '.' || (number[i] >= '0' && number[i] <= '9')); ++i) {
        if (number[i] == '.') {
            point = true;
            continue;
        }
        nonzero = nonzero || number[i] != '0';
        if (!point)
            ++digitsBeforePoint;
        if (!nonzero)
            ++leadingZeros;
    }
    long long exponent = 0;
    if (i + 1 < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        const bool negative = number[i + 1] == '-';
        for (i += number[i + 1] == '-' || number[i + 1] == '+' ? 2 : 1;
             i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        exponent = negative ? -exponent : exponent;
    }
    return digitsBeforePoint - leadingZeros + exponent > 0;
}

// What strtod gives for `text`, but correctly rounded everywhere: the C
// library's leading blanks and sign, then std::from_chars for the number.
// (The C library of Windows does not round every number correctly, so
// strtod itself is no reference there.)
double ReferenceReal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0.0; // a second sign: no number
    double value = 0.0;
    const std::string_view number = text.substr(i);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error == std::errc::result_out_of_range)
        value = Overflows(number) ? kInf : 0.0;
    return negative ? -value : value;
}

struct RealCase {
    const char* name;
    const char* text;
    double expected;
};

TEST(ReadReal, ReadsTheLeadingDecimalNumberLikeStrtod)
{
    const RealCase cases[] = {
        { "plain", "98.765432", 98.765432 },
        { "trailing unit", "12.5mm", 12.5 },
        { "leading blanks and tabs", " \t 7.25", 7.25 },
        { "every C white space", "\t\n\v\f\r 3", 3.0 },
        { "plus sign", "+5", 5.0 },
        { "minus sign", "-12.4", -12.4 },
        { "exponent", "1e3", 1000.0 },
        { "upper-case exponent with sign", "1.5E-2x", 0.015 },
        { "exponent without digits", "1e", 1.0 },
        { "exponent with a bare sign", "1e+", 1.0 },
        { "exponent followed by a letter", "2.5ex", 2.5 },
        { "point first", ".5", 0.5 },
        { "point last", "5.", 5.0 },
        { "point then exponent", "5.e2", 500.0 },
        { "decimal comma stops", "12,5", 12.0 },
        { "bare point", ".", 0.0 },
        { "bare sign", "-", 0.0 },
        { "sign and point", "+.e5", 0.0 },
        { "empty", "", 0.0 },
        { "letters", "abc", 0.0 },
        { "infinity word", "inf", 0.0 },
        { "infinity word, long form", "-Infinity", 0.0 },
        { "not-a-number word", "nan", 0.0 },
        { "hexadecimal reads its leading zero", "0x1A", 0.0 },
        { "hexadecimal with digits first", "12x3", 12.0 },
        { "overflow", "1e400", kInf },
        { "negative overflow", "-1e400", -kInf },
        { "huge exponent", "1e99999999999999999999", kInf },
        { "underflow", "1e-400", 0.0 },
        { "subnormal stays", "1e-310", 1e-310 },
        { "zero with a huge exponent", "0e999999", 0.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double value = ReadReal(c.text);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(ReadReal, LongDigitStringsOverflowAndUnderflowByTheirLength)
{
    EXPECT_EQ(ReadReal("2" + std::string(309, '0')), kInf);
    EXPECT_EQ(ReadReal("-2" + std::string(309, '0') + ".5"), -kInf);
    EXPECT_EQ(ReadReal("1" + std::string(307, '0')), 1e307);
    EXPECT_EQ(ReadReal("0." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(ReadReal("0." + std::string(400, '0') + "1e400"), 1e-1);
    EXPECT_EQ(ReadReal(std::string(500, '0') + "1e-1"), 0.1);
}

TEST(ReadReal, KeepsTheSignOfZeroAndUnderflow)
{
    EXPECT_TRUE(std::signbit(ReadReal("-0")));
    EXPECT_TRUE(std::signbit(ReadReal("-1e-400")));
    EXPECT_FALSE(std::signbit(ReadReal("-x")));
}

// Texts built from the bytes a decimal number is made of, with junk between,
// so that every way a number can stop early is met. Without "inf", "nan" and
// "0x" (which strtod reads further than the data files allow) the result must
// be strtod's, correctly rounded, bit for bit.
TEST(ReadReal, AgreesWithStrtodOnRandomDecimalTexts)
{
    static const char alphabet[] = "0123456789012345678901234567890123456789..eE+-  \tq,";
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        const int size = length(random);
        for (int k = 0; k < size; ++k)
            text.push_back(alphabet[pick(random)]);
        const double expected = ReferenceReal(text);
        const double value = ReadReal(text);
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << "«" << text << "»";
    }
}

// Numbers as data loggers write them, with up to 20 digits and exponents
// around the range where a short mantissa and a power of ten are exact.
TEST(ReadReal, AgreesWithStrtodOnWellFormedNumbers)
{
    std::mt19937 random(777);
    std::uniform_int_distribution<int> digitCount(1, 20);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int n = 0; n < 300000; ++n) {
        std::string text = coin(random) == 0 ? "-" : "";
        const int count = digitCount(random);
        std::uniform_int_distribution<int> pointAt(0, count);
        const int point = coin(random) == 0 ? -1 : pointAt(random);
        for (int k = 0; k < count; ++k) {
            if (k == point)
                text.push_back('.');
            text.push_back(static_cast<char>('0' + digit(random)));
        }
        if (coin(random) == 0) {
            text.push_back('E');
            text += std::to_string(exponent(random));
        }
        const double expected = ReferenceReal(text);
        const double value = ReadReal(text);
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << "«" << text << "»";
    }
}

TEST(ReadReal, ReadsOnlyTheGivenBytes)
{
    const std::string text = "12.5e3";
    EXPECT_EQ(ReadReal(std::string_view(text).substr(0, 4)), 12.5);
    EXPECT_EQ(ReadReal(std::string_view(text).substr(0, 5)), 12.5);
}

TEST(ReadInteger, ReadsTheLeadingDecimalInteger)
{
    const struct {
        const char* name;
        const char* text;
        std::int32_t expected;
    } cases[] = {
        { "plain", "5", 5 },
        { "behind a blank", " 5", 5 },
        { "trailing letters", "5abc", 5 },
        { "plus sign", "+5", 5 },
        { "minus sign", "-3", -3 },
        { "empty", "", 0 },
        { "letters first", "x5", 0 },
        { "exponent is not read", "1e3", 1 },
        { "point is not read", "7.9", 7 },
        { "saturates above", "99999999999", std::numeric_limits<std::int32_t>::max() },
        { "saturates below", "-99999999999", std::numeric_limits<std::int32_t>::min() },
        { "largest", "2147483647", 2147483647 },
        { "smallest", "-2147483648", std::numeric_limits<std::int32_t>::min() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadInteger(c.text), c.expected);
    }
}

std::string Printf(double value, int precision)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    return buffer;
}

TEST(FormatFixed, GivesPrintfDigitsForSpecialValues)
{
    const double values[] = { 0.0, -0.0, -0.0001, -0.0000004, 0.0000005,
        0.0078125, // an exact tie at the sixth decimal
        0.0234375, 2.5, 3.5, -2.5, 0.5, 1.5, 98.765432, static_cast<float>(98.765432), 3.177978515625, 1e15,
        -9.0e12, 8.999999999999e12, 1e300, -1.7976931348623157e308, 4.9e-324, kInf, -kInf,
        std::numeric_limits<double>::quiet_NaN() };
    for (const double value : values) {
        for (const int precision : { 0, 1, 3, 5, 6, 8 }) {
            SCOPED_TRACE(Printf(value, 17) + " precision " + std::to_string(precision));
            EXPECT_EQ(FormatFixed(value, precision), Printf(value, precision));
        }
    }
}

TEST(FormatFixed, AgreesWithPrintfOnRandomValues)
{
    std::mt19937_64 random(987654321);
    std::uniform_int_distribution<int> exponent(-30, 45);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<std::int64_t> ticks(-2000000000, 2000000000);
    std::uniform_int_distribution<int> tieShift(7, 30);
    for (int n = 0; n < 300000; ++n) {
        double value;
        switch (n % 4) {
        case 0:
            value = std::ldexp(mantissa(random), exponent(random));
            break;
        case 1:
            value = static_cast<float>(std::ldexp(mantissa(random), exponent(random)));
            break;
        case 2: // exact binary fractions, many of them ties at some decimal
            value = std::ldexp(static_cast<double>(ticks(random)), -tieShift(random));
            break;
        default: // values printed with few decimals and read back, as data files hold them
            value = static_cast<double>(ticks(random)) / 1000000.0;
            break;
        }
        if (n % 5 == 4) // single-precision ties, as the formulas' results can be
            value = static_cast<float>(std::ldexp(static_cast<double>(ticks(random) >> 8), -tieShift(random)));
        for (const int precision : { 1, 3, 5, 6, 8 }) {
            const std::string expected = Printf(value, precision);
            ASSERT_EQ(FormatFixed(value, precision), expected) << Printf(value, 20);
        }
    }
}

TEST(FormatFixed, AppendsToWhatIsThere)
{
    std::string text = "x=";
    AppendFixed(text, -0.007333, 6);
    AppendFixed(text, 250, 6);
    EXPECT_EQ(text, "x=-0.007333250.000000");
}

// The plot takes a formula row's value as the converted file's cell holds
// it, without writing the cell: the same number as the cell's text read
// back, for every value, down to the sign of zero.
TEST(FormatFixed, ACellReadBackWithoutItsTextIsTheTextReadBack)
{
    std::mt19937_64 random(24680);
    std::uniform_int_distribution<int> exponent(-30, 45);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<std::int64_t> ticks(-2000000000, 2000000000);
    std::vector<double> values { 0.0, -0.0, 0.0000004, -0.0000004, 0.0000005, -0.0000015, 1e-300, 2.5, -7.125,
        123456.7890125, 9007199254.740991, 9007199254.740993, 8999999999999.5, -8999999999999.99,
        9.1e12, 1e308, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        static_cast<double>(0.1f), static_cast<double>(-1234.5678f) };
    for (int n = 0; n < 200000; ++n) {
        const double value = std::ldexp(mantissa(random), exponent(random));
        values.push_back(n % 3 == 0 ? static_cast<double>(static_cast<float>(value))
                : n % 3 == 1      ? value
                                  : static_cast<double>(ticks(random)) / 1048576.0);
    }
    int fast = 0;
    for (const double value : values) {
        double read = 12345;
        char cell[detail::kFixed6FastBytes];
        const char* end = detail::WriteFixed6(cell, value);
        if (!detail::ReadBackFixed6(value, read)) {
            EXPECT_EQ(read, 12345) << Printf(value, 20);
            continue;
        }
        ++fast;
        ASSERT_NE(end, nullptr) << Printf(value, 20);
        const double text = ReadReal(std::string_view(cell, static_cast<std::size_t>(end - cell)));
        ASSERT_EQ(std::signbit(read), std::signbit(text)) << Printf(value, 20);
        ASSERT_EQ(read, text) << Printf(value, 20);
    }
    // Values of the files' range are read back without their text.
    EXPECT_GT(fast, 150000);
}

} // namespace
} // namespace quillon
