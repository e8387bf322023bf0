// Texts from the files, shown to the user. Files keep their code page 932
// bytes untouched; only what a person reads is decoded, here.
#pragma once

#include <QString>

#include <string_view>

namespace quillon::ui {

// Decodes code page 932 bytes with Microsoft's table, as the files' authors
// typed them on Windows: 5C is the backslash "\", 81 5F the full-width
// backslash, 81 60 the wave dash "～", 87 40 "①", FB FC "髙". A byte sequence
// that is no character shows as U+FFFD, so nothing vanishes silently. The
// window shows the same text as the command line prints.
QString FromCp932(std::string_view bytes);

} // namespace quillon::ui
