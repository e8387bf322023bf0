// A file that is not what the user thinks it is: a picture or other binary
// file chosen as a data file, or a data or configuration file saved as UTF-8
// by a modern editor. Such a file still opens as the format says (its bytes
// are read as code page 932 text); the warning tells the user why its names
// look garbled or why its first line is refused.
#pragma once

#include "DataFile.h"
#include "Messages.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillon {

// The lines whose texts the user reads: a data file's header lines
// (kHeaderLines); the magic line and the memo line of a configuration file.
inline constexpr std::size_t kConfigurationHeaderLines = 2;

enum class FileKindSign {
    None, // code page 932 text, or plain ASCII
    NotText, // NUL bytes, or bytes that are no code page 932 character
    Utf8, // valid UTF-8 holding non-ASCII text
};

// Looks at the first `lines` lines of `bytes` (cut at line feeds). A NUL byte
// says NotText; otherwise text that is valid UTF-8 and not plain ASCII says
// Utf8; otherwise a byte or pair that code page 932 does not define says
// NotText. Line ends and a Ctrl-Z byte are ordinary bytes here: a binary
// file's Ctrl-Z must not hide the NUL bytes after it.
FileKindSign InspectHeaderBytes(std::string_view bytes, std::size_t lines);

// The warning for a sign, or nothing for FileKindSign::None.
std::optional<Message> FileKindWarning(FileKindSign sign);

// Reads the start of the file and inspects its first `lines` lines. A file
// that cannot be read gives nothing: the reader that follows reports that.
std::optional<Message> CheckFileKind(const std::filesystem::path& path, std::size_t lines);

} // namespace quillon
