// Wildcards in file names. Windows shells hand "*.csv" over as it is typed,
// so the program expands it there itself, as POSIX shells do before the
// program starts: an argument whose last part holds * or ? becomes the names
// of the folder that match it, in order; one that matches nothing stays as
// it is (and is then refused as a missing file).
#pragma once

#include "Arguments.h"

#include <filesystem>
#include <vector>

namespace quillon::cli {

// Whether `name` (one part of a path, no folder) matches `pattern`: * stands
// for any run of characters, ? for one; letters a to z match either case
// when `ignoreCase` (as Windows file systems compare names).
bool MatchesWildcard(
    const std::filesystem::path& name, const std::filesystem::path& pattern, bool ignoreCase);

// The arguments with every wildcard argument after the first (the command)
// expanded. Wildcards in the folder part are left alone.
std::vector<Argument> ExpandWildcards(const std::vector<Argument>& arguments, bool ignoreCase);

} // namespace quillon::cli
