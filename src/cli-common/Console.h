// Text for the person at the terminal. Listings and messages are UTF-8; a
// Windows console shows them only when they reach it as UTF-16 through
// WriteConsoleW (its byte interface garbles UTF-8 whatever the code page),
// with CR LF line ends. Output redirected to a file or a pipe, and every
// output on other systems, gets the UTF-8 bytes unchanged.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quillon::cli {

// Writes `utf8` to `stream` (standard output or standard error): through
// WriteConsoleW when the stream is a Windows console, otherwise as bytes. A
// failure shows in ferror(stream), as a failed fwrite would.
void WriteText(std::FILE* stream, std::string_view utf8);

// `utf8` as a console shows it: UTF-16, each LF preceded by a CR (a CR
// already there is kept as it is), and each byte that starts no valid UTF-8
// character as U+FFFD.
std::u16string ConsoleText(std::string_view utf8);

} // namespace quillon::cli
