#include "Console.h"

#ifdef _WIN32
#include "WindowsHeaders.h"

#include <io.h>
#endif

#include <algorithm>
#include <cstdint>

namespace quillon::cli {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character at `at` and its length in bytes; an invalid, overlong,
// surrogate or cut-off sequence counts as one byte of U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3, value = lead & 0x07, smallest = 0x10000;
    } else {
        return kReplacement;
    }
    if (text.size() - at <= count)
        return kReplacement;
    for (std::size_t i = 1; i <= count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return kReplacement;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return kReplacement;
    length = count + 1;
    return value;
}

#ifdef _WIN32
// The console behind `stream`, or null when the stream goes to a file, a
// pipe or nowhere.
HANDLE ConsoleOf(std::FILE* stream)
{
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    if (handle == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode))
        return nullptr;
    return reinterpret_cast<HANDLE>(handle);
}
#endif

} // namespace

std::u16string ConsoleText(std::string_view utf8)
{
    std::u16string text;
    text.reserve(utf8.size() + utf8.size() / 8);
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        const char32_t c = DecodeUtf8(utf8, at, length);
        if (c == U'\n' && (at == 0 || utf8[at - 1] != '\r'))
            text += u'\r';
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        at += length;
    }
    return text;
}

void WriteText(std::FILE* stream, std::string_view utf8)
{
#ifdef _WIN32
    if (const HANDLE console = ConsoleOf(stream)) {
        // What the C library still holds must come first.
        std::fflush(stream);
        const std::u16string text = ConsoleText(utf8);
        const auto* data = reinterpret_cast<const wchar_t*>(text.data());
        std::size_t left = text.size();
        // Consoles take limited amounts per call: a listing goes in pieces.
        while (left > 0) {
            std::size_t piece = std::min<std::size_t>(left, 8192);
            if (piece < left && data[piece - 1] >= 0xD800 && data[piece - 1] <= 0xDBFF)
                --piece; // never split a surrogate pair
            DWORD written = 0;
            if (!WriteConsoleW(console, data, static_cast<DWORD>(piece), &written, nullptr) || written == 0)
                break;
            data += written;
            left -= written;
        }
        // A console that took none of the text gets the bytes instead, and a
        // failure there shows as any failed write does.
        if (left < text.size())
            return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

} // namespace quillon::cli
