#include "FileKind.h"

#include "Cp932.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace quillon {

namespace {

// The header lines of a real file fit well within this; a file whose first
// lines run longer is inspected on this much of them.
constexpr std::size_t kInspectedBytes = 64 * 1024;

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above
// U+10FFFF. Sets `nonAscii` when a multi-byte sequence occurs.
bool IsValidUtf8(std::string_view text, bool& nonAscii)
{
    nonAscii = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

// The decoder shows every byte or pair that is no character as U+FFFD, which
// no code page 932 character decodes to.
bool IsCp932Text(std::string_view text)
{
    return Cp932ToUtf8(text).find("\xEF\xBF\xBD") == std::string::npos;
}

} // namespace

FileKindSign InspectHeaderBytes(std::string_view bytes, int lines)
{
    std::size_t end = 0;
    for (int line = 0; line < lines && end < bytes.size(); ++line) {
        const std::size_t feed = bytes.find('\n', end);
        end = feed == std::string_view::npos ? bytes.size() : feed + 1;
    }
    const std::string_view header = bytes.substr(0, end);
    if (header.find('\0') != std::string_view::npos)
        return FileKindSign::NotText;
    bool nonAscii = false;
    if (IsValidUtf8(header, nonAscii))
        return nonAscii ? FileKindSign::Utf8 : FileKindSign::None;
    return IsCp932Text(header) ? FileKindSign::None : FileKindSign::NotText;
}

std::optional<Message> FileKindWarning(FileKindSign sign)
{
    switch (sign) {
    case FileKindSign::None:
        return std::nullopt;
    case FileKindSign::NotText:
        return messages::NotDataFile();
    case FileKindSign::Utf8:
        return messages::Utf8File();
    }
    return std::nullopt;
}

std::optional<Message> CheckFileKind(const std::filesystem::path& path, int lines)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string start(kInspectedBytes, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(file.gcount()));
    if (start.size() == kInspectedBytes) {
        // Cut at the last line end, so that no character is split in two.
        const std::size_t feed = start.rfind('\n');
        if (feed != std::string::npos)
            start.resize(feed + 1);
    }
    return FileKindWarning(InspectHeaderBytes(start, lines));
}

} // namespace quillon
