// The command line's word about a file that is not what the user thinks it
// is (a picture named as the data file, a file saved as UTF-8): one warning
// line on standard error. The command goes on as it would without it, and
// its exit status does not change.
#pragma once

#include "Messages.h"

#include <filesystem>
#include <optional>

namespace quillon::cli {

// Prints "quillon-cli: warning: PATH: TEXT" for the warning the core's
// loaded-source layer found when it opened the file (OpenSource,
// LoadSourceConfiguration); nothing when it found none.
void PrintFileKindWarning(const std::filesystem::path& path, const std::optional<Message>& warning);

} // namespace quillon::cli
