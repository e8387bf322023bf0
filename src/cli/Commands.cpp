/*
 * Holds the table of verbs and looks them up by name. An entry ties a verb's syntax and help text
 * to the functions that carry it out: RunCommandLine finds the entry, parses the arguments by its
 * syntax, then calls run or, for the series form, runSeries. The table is constant and lives as
 * long as the program, so the span and pointers handed out stay valid.
 */
#include "Commands.h"

#include "PlotSyntax.h"
#include "commands/LoopsSyntax.h"

#include <algorithm>

namespace quillon::cli {

namespace {

// The inner braces fill VerbSyntax in member order: name, operands, options, series operands. The
// empty {} in extract and convert therefore stands for no options of their own and is needed to
// reach the series operands. An entry with series operands must also name a second function, as
// extract does with ExtractSeries; giving one without the other stops the build at the assertion
// below.
constexpr Command kCommands[] = {
    { { "channels", "SOURCE" },
        "List the channels of the data file SOURCE, one line per channel: the\n"
        "table number, label, point name, memo and unit, separated by tabs.",
        Channels },
    { { "extract", "SOURCE OUTPUT CHANNELS", {}, "CHANNELS SOURCE..." },
        "Write OUTPUT, a data file holding only the columns CHANNELS of SOURCE\n"
        "(1 to 16 of them), header lines included, every field copied byte for\n"
        "byte. Columns come out in table order.",
        Extract, ExtractSeries },
    { { "formulas", "CONFIG SOURCE" },
        "Load the configuration file CONFIG, checking its channel numbers\n"
        "against the data file SOURCE, and list its formulas, one line per\n"
        "output channel: the row number, name, unit and formula, separated by\n"
        "tabs.",
        Formulas },
    { { "convert", "CONFIG SOURCE OUTPUT", {}, "CONFIG SOURCE..." },
        "Write OUTPUT, the converted data file: one column per formula of\n"
        "CONFIG, computed line by line from SOURCE.",
        Convert, ConvertSeries },
    { kPlotSyntax,
        "Draw the series LIST of SOURCE and write the picture to OUTPUT, a PNG\n"
        "or SVG file by its extension (\"-\" writes PNG to standard output): the\n"
        "picture the window's plot saves for the same choice and size. LIST\n"
        "names channels as CHANNELS does and, with --config, formula rows of\n"
        "CONFIG as F1,F3-F4 (their values are the converted file's). --x CH\n"
        "draws every series against the channel or formula row CH (an X-Y\n"
        "plot); without it they are drawn against the data row number.\n"
        "--size WxH gives the picture's size in pixels (default 1200x800,\n"
        "16 to 8192 each), --title TEXT a title above it. Needs the program\n"
        "quillon-cli-plot, installed with the window.",
        Plot },
    { kLoopsSyntax,
        "Analyse the hysteresis loops of SOURCE, the load --y against the\n"
        "displacement --x, and write OUTPUT, the cycle table as a data file: one\n"
        "line per cycle with its rows, peaks, secant stiffness, residual\n"
        "deformations, dissipated energy, cumulative energy and equivalent\n"
        "damping. OUTPUT ending in .xlsx writes the Excel report instead: the\n"
        "table, the envelope with its EEEP lines, the evaluation and a chart of\n"
        "the loops. Standard output lists the evaluation of the envelope on both\n"
        "sides (Pmax, its displacement, Ke, du, A, Py, dy and the ductility),\n"
        "unless OUTPUT or FILE is \"-\". A record without a full cycle gives an\n"
        "empty table, which standard error notes.",
        Loops, LoopsSeries },
};

// A verb with a series form has the function that runs it.
static_assert(std::ranges::all_of(kCommands,
    [](const Command& command) { return command.syntax.HasSeriesForm() == (command.runSeries != nullptr); }));

} // namespace

// Callers see the entries in table order, so moving an entry changes the order in which they walk
// the verbs.
std::span<const Command> Commands()
{
    return kCommands;
}

// Compares the whole name, case included: "extract" is found, while "Extract" or "ext" gives null,
// which RunCommandLine reports as an unknown command. The first match wins, so a second entry of
// the same name could not be reached.
const Command* FindCommand(std::string_view name)
{
    for (const Command& command : kCommands) {
        if (command.syntax.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace quillon::cli
