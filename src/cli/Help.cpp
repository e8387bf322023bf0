/*
 * Builds every text quillon-cli prints about its own use. Synopsis, Help and VerbHelp return
 * strings put together from the rows of Commands(), in table order, with the shared rules as fixed
 * text; PrintUsageLines and WrongUsage write to standard error. The usage lines come from
 * AppendUsageLines, which Synopsis calls once per verb on one growing string and VerbHelp calls
 * once. Column layout rests on two passes: first the widest entry is measured, then each line is
 * padded to it.
 */
#include "Help.h"

#include "Console.h"
#include "Outcome.h"

#include <algorithm>
#include <cstdio>

namespace quillon::cli {

namespace {

// The usage lines of one verb (its single form, then its series form), the
// operands after the name padded to `width`; `lines` already holds the lines
// before them, or nothing for the first.
void AppendUsageLines(std::string& lines, const VerbSyntax& verb, std::size_t width)
{
    // An empty `lines` marks the first line, so the string passed in must hold nothing but usage
    // lines. Both prefixes are 19 characters long, which keeps the verbs in one column.
    const auto line = [&](const std::string& form) {
        lines += lines.empty() ? "Usage: quillon-cli " : "       quillon-cli ";
        lines += verb.name;
        // The max keeps the unsigned subtraction from wrapping when `width` is less than the name,
        // as with the 0 that VerbHelp passes; one blank then follows the name. With width 8,
        // "loops" gets 8 - 5 + 1 = 4 blanks.
        lines.append(std::max(width, verb.name.size()) - verb.name.size() + 1, ' ');
        lines += form;
        lines += '\n';
    };
    line(SingleFormUsage(verb));
    if (verb.HasSeriesForm())
        line(SeriesFormUsage(verb));
}

// The text with each line after the first indented as the first.
std::string Indented(std::string_view text, std::string_view indentation)
{
    // Adds no line break of its own, so callers append one. A text that ends in a line break would
    // leave a stray indentation behind it.
    std::string indented(indentation);
    for (const char c : text) {
        indented += c;
        if (c == '\n')
            indented += indentation;
    }
    return indented;
}

// The options in two columns: each option with its value, then what it does.
std::string OptionList(std::span<const OptionSyntax> options)
{
    // The 1 is the blank between name and value: "--name PATTERN" counts 6 + 1 + 7 = 14. An option
    // without a value is counted with that blank too, which only widens the column.
    std::size_t width = 0;
    for (const OptionSyntax& option : options)
        width = std::max(width, option.name.size() + 1 + option.value.size());
    std::string list;
    for (const OptionSyntax& option : options) {
        // Built piece by piece: "  " + std::string(...) draws a false
        // -Wrestrict from GCC 12 in optimised builds.
        std::string shown = "  ";
        shown += option.name;
        if (!option.value.empty()) {
            shown += ' ';
            shown += option.value;
        }
        // `shown` is at most width + 2 characters here, so this pads and never cuts, and at least
        // two blanks part the columns. With width 14 the help text starts after 18 characters.
        shown.resize(width + 4, ' ');
        list += shown;
        // Indented also indents the first line, but that one continues the line of the option
        // itself, so its indentation is cut off again.
        list += Indented(option.help, std::string(width + 4, ' ')).substr(width + 4);
        list += '\n';
    }
    return list;
}

// The help's opening, then (from the verb table) each verb with what it
// does, then the series forms and the rules shared by the verbs.
constexpr std::string_view kHelpOpening = R"(
Quillon works on the standard data files of structural loading tests:
comma-separated code page 932 text whose first four lines hold each
channel's label, measuring-point name, memo and unit, followed by one line
of measured values per sampling step. It writes new files of the same
format, which the graphing program reads (at most 16 channels per file).

Commands:
)";

// Fixed text, not built from the verb table: a change to the default patterns, the --jobs range or
// the fields of PATTERN has to be made here by hand. The line break right after the opening
// parenthesis gives the blank line before the section.
constexpr std::string_view kSeriesHelp = R"(
Series of files (--into):
  Each SOURCE gets its own output in the folder DIR, which must exist. A
  SOURCE that is a folder stands for its .csv files, in name order;
  --list FILE adds the names FILE holds, one per line. PATTERN names the
  outputs: {stem} is the source's name without its extension, {name} the
  name with it, {n} its position in the series (from 1); the default is
  {stem}_ch.csv for extract, {stem}_conv.csv for convert and
  {stem}_loops.csv for loops, and the OUTPUT rule of ".csv" applies to
  the result. Each name must be one plain
  file name inside DIR (no folder, drive or stream, nor "." or ".."), and
  two sources that would get the same output are wrong usage: nothing is
  written. Each source is
  read, checked and written on its own, with the messages of the single
  form; a source refused (its output would be one of the sources, a
  channel it lacks, ...) is skipped and the others go on. At the end the
  sources that were not done are listed on standard error with their
  reasons, and a count; exit status 1 when there are any. --jobs N
  exports N files at once (1 to 64; default 1, since each conversion
  already uses every core); the outputs and the list at the end are those
  of one file at a time. --progress shows one line on standard error, the
  files done of all and the megabytes read, when standard error is a
  terminal (nothing otherwise). A signal (Ctrl-C) stops the series: the outputs done stay,
  the ones in progress are not written, the rest are not started.
)";

constexpr std::string_view kHelpRules = R"(
CHANNELS:
  Table numbers as 'channels' lists them, separated by commas; FIRST-LAST
  stands for FIRST, LAST and every number between (e.g. 2,5,9-12). Order
  and repeats do not matter. Blanks around the numbers are ignored. Every
  number must be a channel of SOURCE, and a range must not run backwards
  (write 2-5, not 5-2). An empty list selects no channel and is refused.

OUTPUT:
  "-" writes to standard output. Any other name whose last part has no
  full stop gets ".csv" appended ("run1" writes run1.csv; "run1.txt" and
  "run1." stay as they are). SOURCE itself is refused, however it is
  written (other letter case, a relative path, a link). An existing file is
  replaced, and only once the new file is complete: a refused, failed or
  interrupted (Ctrl-C) command leaves it as it was.

Texts are shown in UTF-8; files are read and written as code page 932
bytes and never re-encoded. Nothing is printed while a command works.

Exit status:
  0  done
  1  refused: the reason, the message the window would show, is printed on
     standard error
  2  wrong usage: the problem and the usage lines are printed on standard
     error

Run 'quillon-cli COMMAND --help' for one command's usage and options.
)";

} // namespace

std::string Synopsis()
{
    // The width must be known before the first line is written, hence the two passes over the
    // table.
    std::size_t width = 0;
    for (const Command& command : Commands())
        width = std::max(width, command.syntax.name.size());
    std::string synopsis;
    for (const Command& command : Commands())
        AppendUsageLines(synopsis, command.syntax, width);
    // Seven blanks stand in for "Usage: ", so this line falls under the verbs' lines.
    synopsis += "       quillon-cli --help | --version\n";
    return synopsis;
}

std::string Help()
{
    // The opening starts with a line break, so the returned text begins with an empty line.
    std::string help(kHelpOpening);
    for (const Command& command : Commands()) {
        // Only the single form is shown for each verb; the series form is explained once for all
        // of them in kSeriesHelp.
        help += "  " + std::string(command.syntax.name) + " " + SingleFormUsage(command.syntax) + "\n";
        help += Indented(command.description, "      ");
        help += '\n';
    }
    help += kSeriesHelp;
    help += kHelpRules;
    return help;
}

std::string VerbHelp(const Command& command)
{
    const VerbSyntax& verb = command.syntax;
    std::string help;
    // `help` has to be empty here, or the first line would lose its "Usage:" prefix. Width 0 asks
    // for no alignment, as there is only one verb.
    AppendUsageLines(help, verb, 0);
    help += '\n';
    help += Indented(command.description, "  ");
    help += '\n';
    if (!verb.options.empty())
        help += "\nOptions:\n" + OptionList(verb.options);
    // The series options are the same list for every verb that has the form, so they are not
    // looked up in the verb's own options.
    if (verb.HasSeriesForm())
        help += "\nThe series form, one output per SOURCE:\n" + OptionList(kSeriesOptions);
    help += "\nRun 'quillon-cli --help' for CHANNELS, OUTPUT, the series form and the exit\nstatuses.\n";
    return help;
}

void PrintUsageLines()
{
    WriteText(stderr, Synopsis() + "Run 'quillon-cli --help' for the details.\n");
}

int WrongUsage(std::string_view problem)
{
    // The problem goes first, so that it stands above the usage lines. Returning the status lets a
    // caller report and leave in one statement.
    UsageProblem(problem);
    PrintUsageLines();
    return kExitUsage;
}

} // namespace quillon::cli
