// The syntax of "quillon-cli loops": the two series as plot names them, and
// the options of the analysis and its outputs.
#pragma once

#include "Syntax.h"

namespace quillon::cli {

// Only --x and --y carry true here; ReadLoopsArguments refuses the command when either is missing.
inline constexpr OptionSyntax kLoopsXOption { "--x", "CH", true,
    "the displacement: a channel or, with --config, a\n"
    "formula row such as F3" };
inline constexpr OptionSyntax kLoopsYOption { "--y", "CH", true, "the load, named as --x" };
inline constexpr OptionSyntax kLoopsConfigOption { "--config", "CONFIG", false,
    "the configuration whose formula rows --x and --y may\n"
    "name; their values are the converted file's" };
// The closing true is shared with --envelope alone, the other option limited to a single SOURCE.
inline constexpr OptionSyntax kLoopsRowsOption { "--rows", "A-B", false,
    "analyse the data rows A to B only (from 1, both\n"
    "included); a single SOURCE only",
    true };
// When absent, the value stays unset rather than 0, which would be a band of its own. With a
// largest |X| of 50, the default is 0.5.
inline constexpr OptionSyntax kLoopsBandOption { "--band", "D", false,
    "the displacement band that keeps noise from making\n"
    "reversals (default 1 % of the largest |X| in the\n"
    "rows used)" };
inline constexpr OptionSyntax kLoopsEnvelopeOption { "--envelope", "FILE", false,
    "also write the envelope and its EEEP lines to FILE, a\n"
    "data file; a single SOURCE only",
    true };
// The verb knows its options through this array, so a new option must be added here too.
inline constexpr OptionSyntax kLoopsOptions[] = { kLoopsXOption, kLoopsYOption, kLoopsConfigOption,
    kLoopsRowsOption, kLoopsBandOption, kLoopsEnvelopeOption };

// Loops reads operand 0 as SOURCE and operand 1 as OUTPUT, in this order.
inline constexpr VerbSyntax kLoopsSyntax { "loops", "SOURCE OUTPUT", kLoopsOptions, "SOURCE..." };

} // namespace quillon::cli
