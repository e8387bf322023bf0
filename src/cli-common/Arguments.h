// The arguments of a command and the one parser that reads them by the
// verb's syntax: quillon-cli reads every verb's arguments with it, and the
// plot program reads the plot's arguments with it again.
#pragma once

#include "Syntax.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::cli {

// One command-line argument: its text in UTF-8 (verbs, CHANNELS, messages)
// and the file name it gives when it names a file. On POSIX both are the
// argument's bytes; on Windows the path keeps the wide text unchanged.
struct Argument {
    std::string text;
    std::filesystem::path path;
};

// A piece of the command line as a message quotes it: in double quotes.
std::string Quoted(std::string_view text);

struct ParsedArguments {
    const VerbSyntax* verb = nullptr;
    std::span<const Argument> given; // the arguments after the verb, as given
    std::optional<std::string> problem; // wrong usage: what is wrong
    bool help = false; // --help or -h stood where an option may stand
    bool series = false; // an option of the series form was given (and --into with it)
    std::vector<Argument> operands;
    std::vector<std::pair<std::string_view, Argument>> options; // by name; a switch has an empty value

    bool Given(const OptionSyntax& option) const;
    // The option's value; null when the option was not given.
    const Argument* Value(const OptionSyntax& option) const;
};

// Reads the arguments after the verb. An argument that starts with "--" is
// an option, "-h" too; "-" and the other arguments are operands, as is
// everything after "--". Options may stand anywhere, each at most once; an
// option with a value takes the next argument, whatever it is. --help (or
// -h) stops the reading: the help is wanted. Wrong usage: an option the verb
// does not have, one given twice or without its value, an option of the
// series form without --into, and a single form with other than its number
// of operands (the series form's operands are the series' to check).
ParsedArguments ParseArguments(const VerbSyntax& verb, std::span<const Argument> arguments);

} // namespace quillon::cli
