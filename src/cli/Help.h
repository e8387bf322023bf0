// What quillon-cli says about its own use: the help, each verb's help, and
// the usage lines after a problem, all from the verb table.
#pragma once

#include "Commands.h"

#include <string>
#include <string_view>

namespace quillon::cli {

// The usage lines: one per form of each verb, the operands aligned after the
// longest verb's name, then the program's own options.
std::string Synopsis();

// The rest of "quillon-cli --help": each verb with what it does, the series
// forms, and the rules the verbs share.
std::string Help();

// "quillon-cli VERB --help": the verb's usage lines, what it does and its
// options.
std::string VerbHelp(const Command& command);

// The usage lines and where to read more, on standard error.
void PrintUsageLines();

// "quillon-cli: PROBLEM" and the usage lines on standard error; returns
// kExitUsage.
int WrongUsage(std::string_view problem);

} // namespace quillon::cli
