// What the single forms of extract and convert share: the rules of OUTPUT,
// and the export itself under the stop signals, whose result becomes the
// exit status.
#pragma once

#include "Arguments.h"
#include "ExportResult.h"
#include "Messages.h"
#include "OutputFile.h"
#include "Progress.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillon::cli {

// OUTPUT that names no file (empty, as an unset shell variable leaves it, or
// a folder ending in a separator) is wrong usage: the default extension
// would make a hidden ".csv" of it. The problem, or nothing.
std::optional<std::string> OutputNameProblem(const Argument& output);

// OUTPUT: "-" for standard output, otherwise the name with the default
// extension; the refusal when it is the source itself.
std::optional<Message> ResolveOutput(
    const Argument& output, const std::filesystem::path& source, OutputTarget& target);

// Runs the export with the stop signals caught, so that a signal cancels it
// and then ends the program by that signal; the exit status of its result,
// its message printed.
int RunExport(const std::function<ExportResult(const Progress& progress)>& exportFile);

} // namespace quillon::cli
