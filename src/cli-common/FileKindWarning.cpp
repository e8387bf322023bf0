/*
 * Writes one warning line as UTF-8 bytes straight to standard error, and leaves the stream
 * untouched when the optional warning is empty.
 */
#include "FileKindWarning.h"

#include "Messages.h"

#include <cstdio>
#include <string>

namespace quillon::cli {

void PrintFileKindWarning(const std::filesystem::path& path, const std::optional<Message>& warning)
{
    if (!warning)
        return;
    const std::string line
        = "quillon-cli: warning: " + messages::DisplayPath(path) + ": " + warning->text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace quillon::cli
