// quillon-cli's verb table: each verb's syntax (operands, options, series
// form), what it does, and the functions that run its forms. The dispatcher,
// the help, each verb's --help and the usage lines all come from it, so that
// a new verb is one row of the table and its file under commands/.
#pragma once

#include "Arguments.h"

#include <span>
#include <string_view>

namespace quillon::cli {

// Runs a form of a verb on its arguments, read without problem, and returns
// the exit status.
using RunForm = int (*)(const ParsedArguments& arguments);

struct Command {
    VerbSyntax syntax;
    std::string_view description; // the help's lines, without their indentation
    RunForm run; // the single form
    RunForm runSeries = nullptr; // the series form, for a syntax that has one
};

// The verbs, in the order the help and the usage lines show them.
std::span<const Command> Commands();

// The verb of that name (letter case counts); null when there is none.
const Command* FindCommand(std::string_view name);

// The forms of the verbs, one file each in commands/.
int Channels(const ParsedArguments& arguments);
int Extract(const ParsedArguments& arguments);
int ExtractSeries(const ParsedArguments& arguments);
int Formulas(const ParsedArguments& arguments);
int Convert(const ParsedArguments& arguments);
int ConvertSeries(const ParsedArguments& arguments);
int Plot(const ParsedArguments& arguments);
int Loops(const ParsedArguments& arguments);
int LoopsSeries(const ParsedArguments& arguments);

} // namespace quillon::cli
