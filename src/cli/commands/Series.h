// The series forms of extract and convert: one command for a whole test
// series, each source exported into the folder given by --into under a name
// made from a pattern. A refused source does not stop the others; the
// sources that did not succeed are named at the end.
#pragma once

#include "CommandLine.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon::cli {

// Whether the verb's arguments use an option of the series form (--into,
// --name, --jobs, --list).
bool UsesSeriesForm(const std::vector<Argument>& arguments);

// The operands of the verb's series form for the usage lines; empty for a
// verb that has none.
std::string_view SeriesOperands(std::string_view verb);

// The help's section on the series forms.
std::string_view SeriesHelp();

// Runs the series form of arguments[0] ("extract" or "convert"); a problem
// with the arguments goes to `usageError`, which prints it and gives the
// exit status.
int RunSeries(const std::vector<Argument>& arguments, int (*usageError)(const std::string& problem));

} // namespace quillon::cli
