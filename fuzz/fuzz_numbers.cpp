// The number readers against the C library in the C locale. For every text
// whose leading number strtod reads as a decimal number (not "inf", "nan" or
// hexadecimal), ReadReal must give the same double, bit for bit, sign of zero
// included. ReadInteger must give strtol's value held to the 32-bit range.
// FormatFixed must give printf's "%.<n>f" digits for every finite value.
#include "FuzzSupport.h"
#include "Numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// strtod reads the text as a decimal number exactly when, after white space
// and one sign, it starts with a digit or with a point followed by a digit,
// and is not the hexadecimal prefix "0x" followed by a hexadecimal digit or a
// point. Everything else strtod reads is a word (inf, nan) or hexadecimal,
// or nothing at all (0 for both readers, which the caller also compares).
bool StrtodReadsDecimal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return false;
    return true;
}

void CheckReadReal(const std::string& text)
{
    // strtod stops at a zero byte; ReadReal stops there too, as the zero byte
    // is no part of a number.
    const double expected = std::strtod(text.c_str(), nullptr);
    const double value = ReadReal(text);
    if (!StrtodReadsDecimal(text))
        return;
    if (std::isnan(expected) || std::isinf(expected)) {
        // strtod read a word ("inf", "nan") or a decimal number beyond range.
        std::size_t i = 0;
        while (i < text.size() && IsCSpace(text[i]))
            ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i < text.size() && (text[i] == 'i' || text[i] == 'I' || text[i] == 'n' || text[i] == 'N')) {
            QUILLON_FUZZ_CHECK(value == 0.0, text);
            return;
        }
    }
    QUILLON_FUZZ_CHECK(std::memcmp(&value, &expected, sizeof value) == 0,
        text + " read " + std::to_string(value) + ", strtod " + std::to_string(expected));
}

void CheckReadInteger(const std::string& text)
{
    errno = 0;
    long long expected = std::strtoll(text.c_str(), nullptr, 10);
    if (expected > std::numeric_limits<std::int32_t>::max())
        expected = std::numeric_limits<std::int32_t>::max();
    if (expected < std::numeric_limits<std::int32_t>::min())
        expected = std::numeric_limits<std::int32_t>::min();
    QUILLON_FUZZ_CHECK(ReadInteger(text) == expected, text);
}

void CheckFormatFixed(double value, int precision)
{
    if (!std::isfinite(value))
        return;
    std::vector<char> buffer(400 + static_cast<std::size_t>(precision));
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    const std::string expected(buffer.data(), static_cast<std::size_t>(length));
    QUILLON_FUZZ_CHECK(FormatFixed(value, precision) == expected, expected);
    std::string appended = "x";
    AppendFixed(appended, value, precision);
    QUILLON_FUZZ_CHECK(appended == "x" + expected, expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckReadReal(text);
    CheckReadInteger(text);

    // The converted file prints "%f"; the formula listing uses other
    // precisions. Both the value read from the text and one made of the
    // input's raw bytes are printed.
    CheckFormatFixed(ReadReal(text), 6);
    Bytes bytes(data, size);
    const int precision = bytes.Take() % 10;
    CheckFormatFixed(bytes.TakeValue<double>(), precision);
    CheckFormatFixed(static_cast<double>(bytes.TakeValue<float>()), 6);
    return 0;
}
