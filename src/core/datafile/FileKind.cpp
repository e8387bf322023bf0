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

// The decoder shows every byte or pair that is no character as U+FFFD, which
// no code page 932 character decodes to.
bool IsCp932Text(std::string_view text)
{
    return Cp932ToUtf8(text).find("\xEF\xBF\xBD") == std::string::npos;
}

} // namespace

FileKindSign InspectHeaderBytes(std::string_view bytes, std::size_t lines)
{
    std::size_t end = 0;
    for (std::size_t line = 0; line < lines && end < bytes.size(); ++line) {
        const std::size_t feed = bytes.find('\n', end);
        end = feed == std::string_view::npos ? bytes.size() : feed + 1;
    }
    const std::string_view header = bytes.substr(0, end);
    if (header.find('\0') != std::string_view::npos)
        return FileKindSign::NotText;
    if (IsUtf8(header)) {
        const bool nonAscii = std::any_of(
            header.begin(), header.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        return nonAscii ? FileKindSign::Utf8 : FileKindSign::None;
    }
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

std::optional<Message> CheckFileKind(const std::filesystem::path& path, std::size_t lines)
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
