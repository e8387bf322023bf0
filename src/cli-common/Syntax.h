// The syntax of the command line's verbs: their operands, their options and
// their series form. The one argument parser (Arguments.h) reads arguments
// by it, and quillon-cli's help, each verb's --help, the usage lines and the
// manual page's synopsis (a test holds the page to the usage lines) all show
// it, so that a verb or an option is written down once.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quillon::cli {

struct OptionSyntax {
    std::string_view name; // "--into"
    std::string_view value; // what it takes, as the usage lines show it ("DIR"); empty: nothing
    bool required = false; // the usage lines show it without brackets
    std::string_view help; // what it does, for the verb's own --help: lines of at most 56 columns
    bool singleFormOnly = false; // wrong usage in the series form, and not on its usage line
};

// The options of every series form, --into (which makes the series form)
// first.
inline constexpr OptionSyntax kIntoOption { "--into", "DIR", true,
    "write each SOURCE's output into the folder DIR,\n"
    "which must exist; a SOURCE that is a folder stands\n"
    "for its .csv files, in name order" };
inline constexpr OptionSyntax kNameOption { "--name", "PATTERN", false,
    "name the outputs: {stem} is the source's name\n"
    "without its extension, {name} the name with it, {n}\n"
    "its position in the series (from 1); the default is\n"
    "{stem}_ch.csv for extract, {stem}_conv.csv for convert,\n"
    "{stem}_loops.csv for loops.\n"
    "Each name must be one file name inside DIR: no\n"
    "folder, drive or stream, nor \".\" or \"..\"" };
inline constexpr OptionSyntax kJobsOption { "--jobs", "N", false,
    "export N sources at once (1 to 64, default 1)" };
inline constexpr OptionSyntax kListOption { "--list", "FILE", false,
    "add the sources FILE names, one per line" };
inline constexpr OptionSyntax kProgressOption { "--progress", "", false,
    "show the files done and the megabytes read on one\n"
    "line of standard error, when it is a terminal" };
inline constexpr OptionSyntax kSeriesOptions[]
    = { kIntoOption, kNameOption, kJobsOption, kListOption, kProgressOption };

struct VerbSyntax {
    std::string_view name;
    // The single form's operands as the usage line shows them, separated by
    // single blanks. Each is named by its leading capitals (OUTPUT.png|
    // OUTPUT.svg is OUTPUT), and an operand ending in "..." stands for one
    // or more.
    std::string_view operands;
    // The verb's own options, in both forms unless marked for the single
    // one; the usage lines show them after the single form's operands and
    // before the series form's.
    std::span<const OptionSyntax> options = {};
    // The series form's operands, which the usage line shows after the
    // series options; empty for a verb without a series form.
    std::string_view seriesOperands = {};

    constexpr bool HasSeriesForm() const { return !seriesOperands.empty(); }
};

// The options as the usage lines show them: "--y LIST [--x CH]"; for the
// series form, without those of the single form only.
std::string OptionsUsage(std::span<const OptionSyntax> options, bool seriesForm = false);

// A form's operands and options after the verb's name on its usage line.
std::string SingleFormUsage(const VerbSyntax& verb);
std::string SeriesFormUsage(const VerbSyntax& verb);

// The operands' names ("SOURCE OUTPUT") and their number.
std::string OperandNames(std::string_view operands);
std::size_t OperandCount(std::string_view operands);

} // namespace quillon::cli
