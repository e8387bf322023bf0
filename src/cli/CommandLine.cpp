#include "CommandLine.h"

#include "ChannelList.h"
#include "ChannelSelection.h"
#include "Configuration.h"
#include "Console.h"
#include "ConvertedExport.h"
#include "Cp932.h"
#include "DataFile.h"
#include "FileKind.h"
#include "FileKindWarning.h"
#include "Messages.h"
#include "OutputName.h"
#include "Plot.h"
#include "SelectedExport.h"
#include "Series.h"
#include "StopSignals.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon::cli {

namespace {

int Channels(const std::vector<Argument>& arguments);
int Extract(const std::vector<Argument>& arguments);
int Formulas(const std::vector<Argument>& arguments);
int Convert(const std::vector<Argument>& arguments);
int PlotVerb(const std::vector<Argument>& arguments);

// The commands. The usage lines, the help's list of commands, the check of
// the number of operands and the dispatch all come from this table, so a new
// command is one row here and its function below.
struct Verb {
    std::string_view name;
    std::string_view operands; // separated by single blanks; their count is the arguments wanted
    std::string_view description; // the help's lines, without their indentation
    int (*run)(const std::vector<Argument>& arguments); // arguments[0] is the verb
    bool hasOptions = false; // the command checks its own arguments (options in any order)
};

constexpr Verb kVerbs[] = {
    { "channels", "SOURCE",
        "List the channels of the data file SOURCE, one line per channel: the\n"
        "table number, label, point name, memo and unit, separated by tabs.",
        Channels },
    { "extract", "SOURCE OUTPUT CHANNELS",
        "Write OUTPUT, a data file holding only the columns CHANNELS of SOURCE\n"
        "(1 to 16 of them), header lines included, every field copied byte for\n"
        "byte. Columns come out in table order.",
        Extract },
    { "formulas", "CONFIG SOURCE",
        "Load the configuration file CONFIG, checking its channel numbers\n"
        "against the data file SOURCE, and list its formulas, one line per\n"
        "output channel: the row number, name, unit and formula, separated by\n"
        "tabs.",
        Formulas },
    { "convert", "CONFIG SOURCE OUTPUT",
        "Write OUTPUT, the converted data file: one column per formula of\n"
        "CONFIG, computed line by line from SOURCE.",
        Convert },
    { "plot", kPlotOperands,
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
        PlotVerb, true },
};

std::size_t OperandCount(const Verb& verb)
{
    return static_cast<std::size_t>(std::count(verb.operands.begin(), verb.operands.end(), ' ')) + 1;
}

// The usage lines of one command (its single form, then its series form),
// the operands after the name padded to `width`; `synopsis` already holds
// the lines before them, or nothing for the first.
void AppendUsageLines(std::string& synopsis, const Verb& verb, std::size_t width)
{
    const auto line = [&](std::string_view operands) {
        synopsis += synopsis.empty() ? "Usage: quillon-cli " : "       quillon-cli ";
        synopsis += verb.name;
        synopsis.append(std::max(width, verb.name.size()) - verb.name.size() + 1, ' ');
        synopsis += operands;
        synopsis += '\n';
    };
    line(verb.operands);
    if (const std::string_view series = SeriesOperands(verb.name); !series.empty())
        line(series);
}

// The usage lines: one per command, the operands aligned after the longest
// command name, then the options.
std::string Synopsis()
{
    std::size_t width = 0;
    for (const Verb& verb : kVerbs)
        width = std::max(width, verb.name.size());
    std::string synopsis;
    for (const Verb& verb : kVerbs)
        AppendUsageLines(synopsis, verb, width);
    synopsis += "       quillon-cli --help | --version\n";
    return synopsis;
}

// The text of description in the help: each line after the first indented.
std::string Indented(std::string_view text, std::string_view indentation)
{
    std::string indented(indentation);
    for (const char c : text) {
        indented += c;
        if (c == '\n')
            indented += indentation;
    }
    return indented;
}

// The help's opening, then (from the verb table) each command with what it
// does, then the rules shared by the commands.
constexpr std::string_view kHelpOpening = R"(
Quillon works on the standard data files of structural loading tests:
comma-separated code page 932 text whose first four lines hold each
channel's label, measuring-point name, memo and unit, followed by one line
of measured values per sampling step. It writes new files of the same
format, which the graphing program reads (at most 16 channels per file).

Commands:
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
)";

std::string Help()
{
    std::string help(kHelpOpening);
    for (const Verb& verb : kVerbs) {
        help += "  ";
        help += verb.name;
        help += ' ';
        help += verb.operands;
        help += '\n';
        help += Indented(verb.description, "      ");
        help += '\n';
    }
    help += SeriesHelp();
    help += kHelpRules;
    help += "\nRun 'quillon-cli COMMAND --help' for one command's usage and options.\n";
    return help;
}

// "quillon-cli VERB --help": the command's own usage lines, what it does and
// its options.
std::string VerbHelp(const Verb& verb)
{
    std::string help;
    AppendUsageLines(help, verb, 0);
    help += '\n';
    help += Indented(verb.description, "  ");
    help += '\n';
    if (!SeriesOperands(verb.name).empty())
        help += SeriesHelp();
    help += "\nRun 'quillon-cli --help' for CHANNELS, OUTPUT and the exit statuses.\n";
    return help;
}

bool IsHelpOption(std::string_view text)
{
    return text == "--help" || text == "-h";
}

void Write(std::FILE* stream, std::string_view text)
{
    WriteText(stream, text);
}

// The usage lines that follow a problem on standard error.
void UsageLines()
{
    Write(stderr, Synopsis());
    Write(stderr, "Run 'quillon-cli --help' for the details.\n");
}

int UsageError(const std::string& problem)
{
    Write(stderr, "quillon-cli: " + problem + "\n");
    UsageLines();
    return kExitUsage;
}

int Refused(const Message& message)
{
    // The text alone, as the window's message box shows it; the title names
    // only the kind of error.
    Write(stderr, message.text + "\n");
    return kExitRefused;
}

// One line of a listing: the cells in UTF-8, joined by TAB.
void AppendListingLine(std::string& listing, std::span<const std::string> cells)
{
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        if (cell > 0)
            listing += '\t';
        listing += Cp932ToUtf8(cells[cell]);
    }
    listing += '\n';
}

// Standard output carries the listing: a failed write (a full disk behind a
// redirection) must not pass for success.
int FinishListing(const std::string& listing)
{
    Write(stdout, listing);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Refused(messages::OutputWriteFailed("-"));
    return kExitDone;
}

int ExportStatusToExit(const ExportResult& result)
{
    if (result.status == ExportStatus::Done)
        return kExitDone;
    if (result.message)
        return Refused(*result.message);
    return kExitRefused; // cancelled without a signal to end by: never report success
}

// The wrong-usage text when the command is not given exactly its operands.
std::optional<std::string> CountProblem(const std::vector<Argument>& arguments, const Verb& verb)
{
    const std::size_t given = arguments.size() - 1;
    const std::size_t wanted = OperandCount(verb);
    if (given == wanted)
        return std::nullopt;
    return std::string(verb.name) + " takes " + std::string(verb.operands) + " (" + std::to_string(wanted)
        + " argument" + (wanted == 1 ? "" : "s") + "), " + std::to_string(given) + " given";
}

// OUTPUT: "-" for standard output, otherwise the name with the default
// extension, refused when it is the source itself.
// OUTPUT that names no file (empty, as an unset shell variable leaves it, or
// a folder ending in a separator) is wrong usage: the default extension would
// make a hidden ".csv" of it. The problem, or nothing.
std::optional<std::string> OutputNameProblem(const Argument& output)
{
    if (output.text != "-" && LacksFileName(output.path))
        return "OUTPUT \"" + output.text + "\" names no file; give a file name such as run1.csv";
    return std::nullopt;
}

std::optional<Message> ResolveOutput(
    const Argument& output, const std::filesystem::path& source, OutputTarget& target)
{
    if (output.text == "-") {
        target = OutputTarget::StandardOutput();
        return std::nullopt;
    }
    OutputNameResult name = ResolveOutputName(output.path, source);
    if (name.error)
        return name.error;
    target = OutputTarget::File(std::move(name.path));
    return std::nullopt;
}

int Channels(const std::vector<Argument>& arguments)
{
    const DataFileHeaderResult header = ReadDataFileHeader(arguments[1].path);
    if (header.error)
        return Refused(*header.error);
    WarnAboutFileKind(arguments[1].path, kDataFileHeaderLines);
    std::string listing;
    for (const ChannelGridRow& row : header.header.rows) {
        // Cells 0 to 4: table number, label, name, memo, unit (cell 5, the
        // selection mark, is always empty here).
        AppendListingLine(listing, std::span(row).first(5));
    }
    return FinishListing(listing);
}

int Extract(const std::vector<Argument>& arguments)
{
    const Argument& source = arguments[1];
    // A malformed list or output name is wrong usage whatever the file holds.
    const ChannelListResult list = ParseChannelList(arguments[3].text);
    if (list.problem)
        return UsageError(*list.problem);
    if (const auto problem = OutputNameProblem(arguments[2]))
        return UsageError(*problem);

    const DataFileHeaderResult header = ReadDataFileHeader(source.path);
    if (header.error)
        return Refused(*header.error);
    WarnAboutFileKind(source.path, kDataFileHeaderLines);
    const ChannelMarks marks = MarkChannels(list.ranges, header.header.table.DataChannelCount);
    if (marks.refusal)
        return Refused(*marks.refusal);
    if (const auto refusal = CheckSelectionForExport(marks.selectedCount))
        return Refused(*refusal);

    OutputTarget target;
    if (const auto refusal = ResolveOutput(arguments[2], source.path, target))
        return Refused(*refusal);
    StopSignals stop;
    const ExportResult result
        = ExportSelectedChannels(source.path, marks.selected, target, stop.CancelOnSignal());
    stop.EndIfSignalled();
    return ExportStatusToExit(result);
}

// The data file's header, then the configuration against it.
struct LoadedConfiguration {
    std::optional<Message> error;
    DataFileHeader header;
    ConfigurationResult configuration;
};

LoadedConfiguration LoadBoth(const Argument& config, const Argument& source)
{
    LoadedConfiguration loaded;
    DataFileHeaderResult header = ReadDataFileHeader(source.path);
    if (header.error) {
        loaded.error = std::move(header.error);
        return loaded;
    }
    WarnAboutFileKind(source.path, kDataFileHeaderLines);
    loaded.header = std::move(header.header);
    loaded.configuration = LoadConfiguration(config.path, loaded.header.table);
    WarnAboutFileKind(config.path, kConfigurationHeaderLines);
    if (loaded.configuration.error)
        loaded.error = loaded.configuration.error;
    return loaded;
}

int Formulas(const std::vector<Argument>& arguments)
{
    const LoadedConfiguration loaded = LoadBoth(arguments[1], arguments[2]);
    if (loaded.error)
        return Refused(*loaded.error);
    std::string listing;
    for (const FormulaListingRow& row : loaded.configuration.listing)
        AppendListingLine(listing, row);
    return FinishListing(listing);
}

int Convert(const std::vector<Argument>& arguments)
{
    const Argument& source = arguments[2];
    if (const auto problem = OutputNameProblem(arguments[3]))
        return UsageError(*problem);
    const LoadedConfiguration loaded = LoadBoth(arguments[1], source);
    if (loaded.error)
        return Refused(*loaded.error);
    OutputTarget target;
    if (const auto refusal = ResolveOutput(arguments[3], source.path, target))
        return Refused(*refusal);
    StopSignals stop;
    const ExportResult result = ExportConvertedFile(source.path, loaded.header.table.DataChannelCount,
        loaded.configuration.table, target, stop.CancelOnSignal());
    stop.EndIfSignalled();
    return ExportStatusToExit(result);
}

int PlotVerb(const std::vector<Argument>& arguments)
{
    return RunPlot(arguments, UsageLines);
}

} // namespace

int RunCommandLine(const std::vector<Argument>& arguments)
{
    if (arguments.empty())
        return UsageError("no command given");
    const std::string& verb = arguments[0].text;
    if (IsHelpOption(verb)) {
        Write(stdout, Synopsis());
        Write(stdout, Help());
        return FinishListing({});
    }
    if (verb == "--version") {
        Write(stdout, "quillon-cli " QUILLON_VERSION_TEXT "\n");
        return FinishListing({});
    }
    for (const Verb& command : kVerbs) {
        if (verb != command.name)
            continue;
        // "--help" anywhere after the command asks for its help, never for a
        // file of that name (./--help names one).
        if (std::any_of(arguments.begin() + 1, arguments.end(),
                [](const Argument& argument) { return IsHelpOption(argument.text); })) {
            Write(stdout, VerbHelp(command));
            return FinishListing({});
        }
        if (!SeriesOperands(command.name).empty() && UsesSeriesForm(arguments))
            return RunSeries(arguments, UsageError);
        if (command.hasOptions)
            return command.run(arguments);
        if (const auto problem = CountProblem(arguments, command))
            return UsageError(*problem);
        return command.run(arguments);
    }
    return UsageError("unknown command \"" + verb + "\"");
}

} // namespace quillon::cli
