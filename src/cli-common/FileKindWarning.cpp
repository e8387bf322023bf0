#include "FileKindWarning.h"

#include "FileKind.h"
#include "Messages.h"

#include <cstdio>
#include <string>

namespace quillon::cli {

void WarnAboutFileKind(const std::filesystem::path& path, std::size_t headerLines)
{
    PrintFileKindWarning(path, CheckFileKind(path, headerLines));
}

void PrintFileKindWarning(const std::filesystem::path& path, const std::optional<Message>& warning)
{
    if (!warning)
        return;
    const std::string line
        = "quillon-cli: warning: " + messages::DisplayPath(path) + ": " + warning->text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace quillon::cli
